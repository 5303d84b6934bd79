// Several edits of several INI files published together, or not at all.
//
// While a transaction is active on a thread (Transaction::Scope), the INI engine that opened it
// answers that thread's reads and edits from the transaction: the first time it touches a file it
// takes the file's lock and reads the file, and from then on reads come from that copy with the
// transaction's own edits, which cost what the section they touch costs. A missing file made whole
// (CreateFile) is made at once, since no lock can guard a name that nothing bears. Other processes
// and threads see the files as they were, and their writers wait for the locks (and give up as Busy
// at the engine's lock deadline) until the transaction ends. Commit publishes each changed file
// once, by the same atomic replacement a single edit uses, in the order the transaction first
// changed them, each new file locked until the commit ends; when one fails, the files replaced so
// far (the failing one too where only the folder flush after its rename failed) get their old bytes
// back (a file the transaction made is removed again), so that the transaction fails whole. Two or
// more replacements are preceded by a journal of them (commit_journal.h): a process killed between
// them leaves the files published so far new and the others old, and the next transaction to lock
// the first of them completes the rest before it reads. Discarding (or destroying) the
// transaction writes nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ini/ini_files.h"
#include "ini/working_file.h"

namespace zol::ini {

class Transaction {
 public:
  // An empty transaction of `files`; it locks nothing yet.
  explicit Transaction(IniFiles& files) : files_(files) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Discards what is not committed and gives back every lock.
  ~Transaction();

  // Touches the files at `paths` now, in one fixed order (by the file each finally names), so
  // that transactions that name the same files never wait for each other in a circle. Ok, or the
  // first failure to lock one (Busy after the deadline); a missing or read-only file is no failure.
  WriteStatus Include(std::vector<std::string> paths);
  // Declares the files at `paths` without touching them yet: the first time the transaction
  // touches one of them, it first touches those that come before it in the same fixed order as
  // Include, so that transactions that touch a few of them each never wait in a circle either.
  void Order(std::vector<std::string> paths);
  // Makes the transaction's reads take no lock: a file is read as it is when first read (a
  // declared one as it was when declared, where the engine still holds that), and the first edit
  // (or probe) of it takes its lock and reads it again, as a file an edit touches first is read.
  // For one request that only reads, whose writes are values derived again from what they read:
  // readers then never wait for a writer.
  void ReadWithoutLocks() noexcept { lockReads_ = false; }
  // Whether an edit has changed a file since the transaction began.
  bool changed() const noexcept { return changes_ > 0; }

  // Publishes every changed file; Ok, or the failure of the first file that could not be
  // published (the files are then as they were before the transaction). Ends the transaction:
  // every lock is given back and later calls through it are refused.
  WriteStatus Commit();
  // Ends the transaction without writing anything.
  void Discard();
  // Whether Commit or Discard ended it.
  bool ended() const noexcept { return ended_; }
  // The path, as the caller named it, of the file whose failure the last failed Include or Commit
  // reports (empty otherwise).
  const std::string& failedPath() const noexcept { return failedPath_; }

  // Makes `transaction` (may be null) the one active on this thread while the scope is open.
  class Scope {
   public:
    explicit Scope(Transaction* transaction) noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Transaction* previous_;
  };
  // The transaction of `files` active on this thread, or null.
  static Transaction* Active(const IniFiles& files) noexcept;

 private:
  friend class IniFiles;

  // One file the transaction has touched.
  struct Held {
    std::vector<std::string> paths;  // as callers named it
    std::string target;              // the file those paths finally name
    FileLock lock;
    bool locked = false;
    bool shared = false;  // read without the lock (ReadWithoutLocks); locked at the first edit
    ReadStatus read = ReadStatus::Missing;  // the file as the transaction first read it
    WriteStatus failure = WriteStatus::Ok;  // why it cannot be edited (read-only, unreadable, ...)
    std::shared_ptr<const IniDocument> original;  // when read is Ok
    std::shared_ptr<WorkingFile> working;         // made at the first edit or creation
    bool changed = false;  // an edit or a creation changed it: the file exists for the transaction
    size_t changeOrder = 0;
    // The new file once Commit renamed it into place, kept open, and so locked, until the
    // transaction ends: a writer that comes meanwhile waits, so that undoing the commit cannot
    // write over what it wrote.
    NewFile published;
    std::optional<WriteStatus> probed;  // Probe's answer, once asked
  };

  // The file at `path`, touched now when it was not yet (locked unless it is only read by a
  // transaction that reads without locks); null with `status` set when its lock could not be
  // taken.
  Held* Touch(const std::string& path, WriteStatus& status, bool forWrite);
  // Why the file at `path`, whose links lead to no folder, cannot be made: NoFolder, or
  // LinkToNowhere when `path` is in a folder that is there.
  WriteStatus MissingFolderOf(const std::string& path);
  // The failure to report when the lock of the file `target` failed with `fs`: NotAFile for a
  // name that is there but is no regular file, else what `fs` stands for.
  WriteStatus LockFailure(const std::string& target, platform::FsStatus fs);
  // A file that Order declared: as the caller named it, the file it finally names (as named when
  // that could not be told) and that file's stamp then.
  struct Declared {
    std::string path;
    std::string target;
    FileStamp stamp;
    bool resolved = false;
  };
  // The declared file named `path`, or null.
  const Declared* DeclaredAs(const std::string& path) const;
  // Whether a journal lies beside the file `target`.
  bool JournalBeside(const std::string& target);
  // Whether a journal lies beside one of the declared files, looked for unless the engine saw
  // none at the files' present stamps.
  bool AnyJournalBesideTheDeclared();
  // Locks the declared files that come before `path` in the locking order.
  bool LockPredecessors(const std::string& path, WriteStatus& status);
  // Takes the held file's lock and reads it under the lock.
  bool Lock(Held& held, WriteStatus& status);
  bool Exists(const Held& held) const;
  // Completes the journal a killed transaction left beside the held (locked) file: every file it
  // names gets the bytes it holds, and it goes (Completed: the held file was then replaced).
  // Pending when it is one to complete but that cannot be now (another file's lock, a failed
  // replacement); None when there is none, or only one this transaction does not take.
  enum class JournalState { None, Completed, Pending };
  JournalState CompleteJournal(const Held& held);
  // Lets go of a file that was not locked, so that the next touch looks at it anew.
  void Forget(const Held& held);
  void Release();

  // The engine's calls while the transaction is active (see IniFiles).
  Snapshot Load(Held& held) const;
  WriteStatus Edit(const std::string& path, const std::function<EditStatus(WorkingFile&)>& edit);
  WriteStatus Create(const std::string& path, std::string_view bytes);
  WriteStatus Probe(const std::string& path);
  // Whether the transaction has touched `path`, and then in `exists` whether the file is there
  // for it.
  bool KnowsExists(const std::string& path, bool& exists) const;

  IniFiles& files_;
  // The declared files in their locking order (by the file each finally names).
  std::vector<Declared> declared_;
  std::vector<std::unique_ptr<Held>> held_;
  std::unordered_map<std::string, Held*> byPath_;    // as callers name the files
  std::unordered_map<std::string, Held*> byTarget_;  // links resolved
  std::unordered_set<std::string> createdHere_;      // files CreateFile made, by target
  size_t changes_ = 0;
  bool lockReads_ = true;
  bool journalsLookedFor_ = false;
  bool ended_ = false;
  std::string failedPath_;
};

}  // namespace zol::ini
