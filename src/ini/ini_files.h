// INI files on disk: cached reads and safe read-modify-write.
//
// Reads come from a cache: a file is parsed once and parsed again only when a stat of it shows a
// change (device, inode, size, modification or change time), so a change made by another process
// is seen by the next call. Writes lock the file against every other process that uses this
// engine, build the whole new file beside the old one, flush it and rename it into place, so that
// a writer killed at any moment leaves the old file or the new one and no update is lost.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/env.h"
#include "ini/ini_document.h"

namespace zol::ini {

using platform::Env;
using platform::FileLock;
using platform::FileStamp;
using platform::FsStatus;
using platform::NewFile;

enum class ReadStatus {
  Ok,
  Missing,
  Unreadable,  // not a regular file, or the process may not read it, or the system failed
  TooLarge,    // larger than the engine takes; nothing of it was read
};

// A short English description of `status`, for messages.
const char* Describe(ReadStatus status);

enum class WriteStatus {
  Ok,
  Refused,         // the text would change the file's structure; nothing was written
  SectionMissing,  // rename: no section of the old name
  NameTaken,       // rename: another section has the new name
  Busy,            // another writer held the file's lock for the whole wait
  ReadOnly,        // the file is read-only for this process; it is never replaced
  NoFolder,        // the file's folder does not exist; nothing was created
  Exists,          // CreateFile: the file is already there
  AccessDenied,    // the file or its folder may not be read or written
  StickyFolder,    // the folder's sticky bit lets only the file's owner replace it
  NoSpace,         // the disk (or the user's quota) is full; the old file is as it was
  TooLarge,        // the file, or the edited file, is larger than the engine takes
  NotAFile,        // the name is a pipe, a device or a folder, which the engine neither locks nor
                   // replaces
  LinkToNowhere,   // the name is a link into a folder that does not exist; nothing was created
  IoError,         // the system failed; the old file is as it was
};

// A short English description of `status`, for messages.
const char* Describe(WriteStatus status);

// A file as read: `view` is set when `status` is Ok (a missing file has none); `document` too,
// except for a file that the active transaction (transaction.h) has changed, whose view is the
// transaction's copy.
struct Snapshot {
  Snapshot() = default;
  Snapshot(ReadStatus status, std::shared_ptr<const IniDocument> document,
           std::shared_ptr<const IniView> edited = nullptr)
      : status(status),
        document(std::move(document)),
        view(edited ? std::move(edited) : this->document) {}

  ReadStatus status = ReadStatus::Missing;
  std::shared_ptr<const IniDocument> document;
  std::shared_ptr<const IniView> view;
};

class Transaction;

class IniFiles {
 public:
  struct Options {
    std::chrono::milliseconds lockTimeout{10000};  // longest wait for another writer
    size_t cachedFiles = 64;                       // files kept parsed at once
    size_t maxFileBytes = kMaxFileBytes;           // larger files are refused unread
  };
  // The largest file a document holds (its offsets are 32-bit).
  static constexpr size_t kMaxFileBytes = 0xFFFFFFFEu;

  explicit IniFiles(Env& env) : IniFiles(env, Options{}) {}
  IniFiles(Env& env, Options options) : env_(env), options_(options) {
    options_.maxFileBytes = std::min(options_.maxFileBytes, kMaxFileBytes);
  }
  IniFiles(const IniFiles&) = delete;
  IniFiles& operator=(const IniFiles&) = delete;

  // The engine of `env` that every part of the process using `env` shares (one parse cache).
  static IniFiles& Of(Env& env) { return env.Attached<IniFiles>(); }

  // The file at `path` (UTF-8) as it is now; inside a request scope (request_scope.h), as it was
  // when the scope first looked at it, with the scope's own writes. Safe to call from several
  // threads at once. While a transaction of this engine is active on the thread, every call below
  // goes to it instead (transaction.h): the file as the transaction holds it.
  Snapshot Load(const std::string& path);
  // Whether something is at `path`; a file that the active transaction created or holds counts.
  bool Exists(const std::string& path);

  // Edits of the file at `path`; each is one atomic replacement of the file, or no change at all
  // when the result is byte for byte the file as it is. A missing file is created (8-bit UTF-8)
  // only when the edit adds something to it.
  WriteStatus WriteKey(const std::string& path, std::u16string_view section,
                       std::u16string_view key, std::u16string_view value);
  // As WriteKey, but only into a section that is there: SectionMissing (nothing written) when the
  // file has no section of that name, so that a write never brings back a section another
  // program removed.
  WriteStatus WriteExistingKey(const std::string& path, std::u16string_view section,
                               std::u16string_view key, std::u16string_view value);
  // Writes every key=value of `keys` into the section, in one replacement of the file.
  WriteStatus WriteKeys(const std::string& path, std::u16string_view section, KeyValues keys);
  WriteStatus DeleteSection(const std::string& path, std::u16string_view section);
  // Renames the section and writes `keys` (may be none) into it, in the same replacement.
  WriteStatus RenameSection(const std::string& path, std::u16string_view oldName,
                            std::u16string_view newName, KeyValues keys = {});
  // Creates the file with exactly `bytes`; Exists when something is already there.
  WriteStatus CreateFile(const std::string& path, std::string_view bytes);
  // Whether an edit of the existing file at `path` could be published now, found the way an edit
  // finds it (the file's lock, then a new file beside it, discarded at once): Ok when it could,
  // else the status the edit would meet (ReadOnly, NoFolder for a missing file, ...). The file
  // stays as it is.
  WriteStatus ProbeWrite(const std::string& path);

 private:
  friend class Transaction;

  static WriteStatus FromFs(FsStatus status);
  static WriteStatus FromEdit(EditStatus status);
  // Load outside every transaction; `known` (may be null) is the file's stamp when a caller has
  // just taken it, which is then not asked for again.
  Snapshot LoadNow(const std::string& path, const FileStamp* known = nullptr);
  // Files by target with their stamps. Whether the last look for commit journals beside files
  // found none while they had exactly these stamps; RememberJournalFree records such a look.
  using StampedFiles = std::vector<std::pair<std::string, FileStamp>>;
  bool JournalFreeAt(const StampedFiles& files);
  void RememberJournalFree(StampedFiles files);

  // Reads of a file that changes while it is read, before it counts as unreadable.
  static constexpr int kReadAttempts = 3;
  struct Entry {
    FileStamp stamp;
    std::shared_ptr<const IniDocument> document;
    bool recent = false;  // the stamp may not yet show a change made in the same clock tick
    uint64_t lastUse = 0;
    uint64_t checkedIn = 0;  // the request scope that last looked at the file (0: none)
  };
  template <class EditFn>
  WriteStatus Change(const std::string& path, const EditFn& edit);
  // Takes the lock of `target`, waiting for another writer until `deadline` at most.
  FsStatus LockUntil(const std::string& target, std::chrono::steady_clock::time_point deadline,
                     FileLock& lock);
  // Writes `bytes` into a new file beside `target`, flushes it and renames it over `target` (only
  // where nothing is there unless `mayReplace`), then flushes the folder; `keep` (may be null)
  // gives the permission bits and owner to copy. `held` (may be null) is for a caller that keeps
  // the file locked across publications: its new file at `target`, if any, is closed right before
  // the rename (not every system replaces a file held open), and once the rename is made (even
  // when the folder flush then fails) `held` receives the new file, still open and so locked, for
  // the caller to discard.
  WriteStatus Publish(const std::string& target, const FileStamp* keep, std::string_view bytes,
                      bool mayReplace, NewFile* held = nullptr);
  // The file at `readFrom` as it is (known by `stamp`), parsed, from the cache where it holds the
  // same; `failure` (may be null) gets the cause when the file could not be read.
  Snapshot LoadLocked(const std::string& path, const std::string& readFrom, const FileStamp& stamp,
                      FsStatus* failure = nullptr);
  // Reads the whole file at `path`. A read that delivers another number of bytes than the stamp
  // taken before it says the file holds (the file was cut short or grew meanwhile, or the system
  // delivered less than it promised) is made again: a part is never taken for the whole file.
  // IoError when every attempt came out so.
  FsStatus ReadWhole(const std::string& path, std::string& bytes, FileStamp& stamp);
  void Remember(const std::string& path, const FileStamp& stamp,
                std::shared_ptr<const IniDocument> document);

  Env& env_;
  Options options_;
  std::mutex mutex_;  // guards the cache below
  std::unordered_map<std::string, Entry> cache_;
  uint64_t useCounter_ = 0;
  StampedFiles journalFree_;
};

}  // namespace zol::ini
