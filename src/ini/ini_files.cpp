/*
 * Serves reads of INI files from a cache of parsed documents and turns each edit into a whole new
 * file renamed over the old one. A read compares the file's stamp with the cached one and reads
 * and parses again only where needed. An edit resolves links, locks the target, loads the current
 * document, applies the caller's function to it, publishes the bytes and caches the result. Where
 * a transaction of this engine is active, the public calls go to it first. The mutex guards the
 * cache between threads, while the file lock keeps other writers out.
 */
#include "ini/ini_files.h"

#include <algorithm>
#include <new>
#include <utility>

#include "ini/request_scope.h"
#include "ini/transaction.h"

namespace zol::ini {
namespace {

// File systems stamp changes with a clock that ticks in steps (a few milliseconds, or whole
// seconds where the nanoseconds are always zero). Two changes within one step may leave every
// field of the stamp as it was, so a copy read that close to its file's last change is checked
// again by content until the step has surely passed.
bool IsRecent(const FileStamp& stamp) {
  // Both nanosecond fields must be zero: one zero alone can be chance on a file system with a fine
  // clock.
  const bool wholeSeconds = stamp.modifiedNanoseconds == 0 && stamp.changedNanoseconds == 0;
  const int64_t step = wholeSeconds ? 2'000'000'000 : 20'000'000;
  // The later of the two times counts, since a change of either one may fall into the running
  // clock step.
  const int64_t newest = std::max(stamp.modifiedSeconds * 1'000'000'000 + stamp.modifiedNanoseconds,
                                  stamp.changedSeconds * 1'000'000'000 + stamp.changedNanoseconds);
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // With whole seconds, a file changed at 100 s is recent at 101.5 s and no longer at 102 s. A
  // stamp ahead of the system clock gives a negative difference, so it counts as recent too.
  return now - newest < step;
}

}  // namespace

WriteStatus IniFiles::FromFs(FsStatus status) {
  switch (status) {
    case FsStatus::Ok:
      return WriteStatus::Ok;
    // Change handles NotFound from the lock itself, by creating the file, and never brings it
    // here. ProbeWrite does pass it on, so a probe of a missing file ends as NoFolder.
    case FsStatus::NotFound:
      return WriteStatus::NoFolder;
    case FsStatus::Exists:
      return WriteStatus::Exists;
    case FsStatus::ReadOnly:
      return WriteStatus::ReadOnly;
    case FsStatus::AccessDenied:
      return WriteStatus::AccessDenied;
    case FsStatus::Busy:
    // Stale means the file was replaced during the wait for its lock. It gets here when ProbeWrite
    // has no time left for another round.
    case FsStatus::Stale:
      return WriteStatus::Busy;
    case FsStatus::NoSpace:
      return WriteStatus::NoSpace;
    case FsStatus::TooLarge:
      return WriteStatus::TooLarge;
    case FsStatus::StickyFolder:
      return WriteStatus::StickyFolder;
    case FsStatus::IoError:
      break;
  }
  return WriteStatus::IoError;
}

WriteStatus IniFiles::FromEdit(EditStatus status) {
  switch (status) {
    case EditStatus::Changed:
    // An edit that leaves the bytes as they are is a success for the caller, though nothing is
    // written.
    case EditStatus::Unchanged:
      return WriteStatus::Ok;
    case EditStatus::Refused:
      return WriteStatus::Refused;
    case EditStatus::SectionMissing:
      return WriteStatus::SectionMissing;
    case EditStatus::NameTaken:
      return WriteStatus::NameTaken;
    case EditStatus::TooLarge:
      return WriteStatus::TooLarge;
  }
  return WriteStatus::IoError;
}

namespace {

// Folds every other failure into Unreadable. A caller that needs the exact cause gets the FsStatus
// through the `failure` argument of LoadLocked.
ReadStatus FromRead(FsStatus status) {
  switch (status) {
    case FsStatus::Ok:
      return ReadStatus::Ok;
    case FsStatus::NotFound:
      return ReadStatus::Missing;
    case FsStatus::TooLarge:
      return ReadStatus::TooLarge;
    default:
      return ReadStatus::Unreadable;
  }
}

}  // namespace

const char* Describe(ReadStatus status) {
  switch (status) {
    case ReadStatus::Ok:
      return "done";
    case ReadStatus::Missing:
      return "no such file";
    case ReadStatus::Unreadable:
      return "cannot read the file";
    case ReadStatus::TooLarge:
      return "the file is too large";
  }
  return "unknown error";
}

const char* Describe(WriteStatus status) {
  switch (status) {
    case WriteStatus::Ok:
      return "done";
    case WriteStatus::Refused:
      return "refused: the text would not read back as written (a line break, a \"]\" in a "
             "section name, a \"=\" in a key, a key starting with \"[\" or \";\", a name that "
             "begins "
             "or ends with a tab or other blank, or a lone surrogate in an 8-bit file)";
    case WriteStatus::SectionMissing:
      return "no such section";
    case WriteStatus::NameTaken:
      return "another section already has that name";
    case WriteStatus::Busy:
      return "busy: another writer holds the file's lock";
    case WriteStatus::ReadOnly:
      return "the file is read-only";
    case WriteStatus::NoFolder:
      return "the file's folder does not exist";
    case WriteStatus::Exists:
      return "the file already exists";
    case WriteStatus::AccessDenied:
      return "permission denied: the file may not be read, or its folder not written";
    case WriteStatus::StickyFolder:
      return "not permitted: the folder has the sticky bit, so only the file's owner may replace "
             "it";
    case WriteStatus::NoSpace:
      return "the disk is full";
    case WriteStatus::TooLarge:
      return "the file is too large";
    case WriteStatus::NotAFile:
      return "not a regular file: it is a pipe, a device or a folder";
    case WriteStatus::LinkToNowhere:
      return "the file is a link into a folder that does not exist";
    case WriteStatus::IoError:
      return "input/output error";
  }
  return "unknown error";
}

Snapshot IniFiles::Load(const std::string& path) {
  if (Transaction* transaction = Transaction::Active(*this)) {
    WriteStatus status = WriteStatus::Ok;
    // The reason that Touch puts into `status` is not passed on: a reader sees Unreadable whenever
    // no held file comes back.
    Transaction::Held* held = transaction->Touch(path, status, false);
    if (held == nullptr) return {ReadStatus::Unreadable, nullptr};
    return transaction->Load(*held);
  }
  return LoadNow(path);
}

bool IniFiles::Exists(const std::string& path) {
  bool exists = false;
  // The transaction answers only for files it knows about; for others KnowsExists returns false
  // and the file system is asked.
  if (Transaction* transaction = Transaction::Active(*this);
      transaction && transaction->KnowsExists(path, exists))
    return exists;
  return env_.Exists(path);
}

Snapshot IniFiles::LoadNow(const std::string& path, const FileStamp* known) {
  // Held through the stat and the read as well, because LoadLocked and Remember use the cache
  // without locking it themselves.
  std::lock_guard<std::mutex> guard(mutex_);
  // A request that looked at the file already takes that answer: reading every key of many
  // sections would otherwise ask the file system once per key.
  if (const uint64_t scope = RequestScope::Current(); scope != 0) {
    const auto it = cache_.find(path);
    if (it != cache_.end() && it->second.checkedIn == scope) {
      it->second.lastUse = ++useCounter_;
      return {ReadStatus::Ok, it->second.document};
    }
  }
  // A known stamp of something other than a regular file is not used; the stat below then decides.
  if (known != nullptr && known->regular) return LoadLocked(path, path, *known);
  FileStamp stamp;
  FsStatus status = env_.Stat(path, stamp);
  if (status == FsStatus::NotFound) {
    // Drops the copy of the vanished file. Absence itself is not cached, so each further load of a
    // missing path asks the file system again.
    cache_.erase(path);
    return {ReadStatus::Missing, nullptr};
  }
  if (status != FsStatus::Ok || !stamp.regular) return {ReadStatus::Unreadable, nullptr};
  return LoadLocked(path, path, stamp);
}

bool IniFiles::JournalFreeAt(const StampedFiles& files) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The four-iterator form also compares lengths, so an added or missing file gives false, as does
  // the same set in another order. An empty list matches the initial empty record.
  return std::equal(files.begin(), files.end(), journalFree_.begin(), journalFree_.end(),
                    [](const auto& a, const auto& b) {
                      return a.first == b.first && a.second.SameContentAs(b.second);
                    });
}

void IniFiles::RememberJournalFree(StampedFiles files) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Only the latest look is kept; it replaces the one before.
  journalFree_ = std::move(files);
}

FsStatus IniFiles::ReadWhole(const std::string& path, std::string& bytes, FileStamp& stamp) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const FsStatus status = env_.Read(path, options_.maxFileBytes, bytes, stamp);
    // Only a size mismatch leads to another attempt; a failed read is returned at once. If the
    // stamp says 100 bytes and 60 arrive, the file is read again, up to three times in all.
    if (status != FsStatus::Ok || bytes.size() == stamp.size) return status;
  }
  bytes.clear();
  return FsStatus::IoError;
}

// The caller must hold mutex_. `path` is the cache key and `readFrom` the file opened: Change
// passes the name it was given and the resolved target, so a later LoadNow by that name finds the
// same entry.
Snapshot IniFiles::LoadLocked(const std::string& path, const std::string& readFrom,
                              const FileStamp& stamp, FsStatus* failure) {
  auto it = cache_.find(path);
  // A recent entry is not accepted even when the stamps agree, since its stamp may hide a second
  // change; it is read again and compared by content.
  if (it != cache_.end() && !it->second.recent && it->second.stamp.SameContentAs(stamp)) {
    it->second.lastUse = ++useCounter_;
    it->second.checkedIn = RequestScope::Current();
    return {ReadStatus::Ok, it->second.document};
  }
  std::string bytes;
  FileStamp read;
  FsStatus status = ReadWhole(readFrom, bytes, read);
  if (status != FsStatus::Ok) {
    // A copy that can no longer be confirmed must not answer later loads.
    if (it != cache_.end()) cache_.erase(it);
    if (failure) *failure = status;
    return {FromRead(status), nullptr};
  }
  std::shared_ptr<const IniDocument> document;
  // Equal bytes keep the existing document, so snapshots handed out earlier and new ones share one
  // parsed object.
  if (it != cache_.end() && it->second.document->bytes() == bytes) {
    document = it->second.document;  // touched, not changed: no need to parse again
  } else {
    document = std::make_shared<const IniDocument>(std::move(bytes));
  }
  if (document->tooLarge()) return {ReadStatus::TooLarge, nullptr};
  // Stores the stamp taken with the read, not the one passed in, which may be older than these
  // bytes.
  Remember(path, read, document);
  return {ReadStatus::Ok, std::move(document)};
}

void IniFiles::Remember(const std::string& path, const FileStamp& stamp,
                        std::shared_ptr<const IniDocument> document) {
  auto it = cache_.find(path);
  // Room is made only for a path that is new to the cache; an update evicts nothing. With the
  // default of 64, the 65th path pushes out the entry with the lowest lastUse. The empty() test
  // matters when cachedFiles is 0: min_element would return end(), which must not be erased. One
  // entry is then still kept.
  if (it == cache_.end() && cache_.size() >= options_.cachedFiles && !cache_.empty()) {
    cache_.erase(std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    }));
  }
  Entry& entry = cache_[path];
  entry.stamp = stamp;
  entry.document = std::move(document);
  // Decided once, here, and not cleared by time alone. A file read 5 ms after its change stays
  // marked until the next check reads it again; if that comes late enough, the flag turns false
  // and a matching stamp suffices from then on.
  entry.recent = IsRecent(stamp);
  entry.lastUse = ++useCounter_;
  // Marks the entry as seen by the current scope, which is how a scope's own writes show up in its
  // later loads.
  entry.checkedIn = RequestScope::Current();
}

WriteStatus IniFiles::Publish(const std::string& target, const FileStamp* keep,
                              std::string_view bytes, bool mayReplace, NewFile* held) {
  NewFile file;
  FsStatus status = env_.CreateBeside(target, keep, file);
  if (status != FsStatus::Ok) return FromFs(status);
  status = env_.Write(file, bytes);
  // The content must be on disk before the name points to it; with the rename first, a crash could
  // leave the name on an incomplete file.
  if (status == FsStatus::Ok) status = env_.Flush(file);
  if (status == FsStatus::Ok) {
    // Waits until the new bytes are written and flushed, so that a failure up to then leaves the
    // caller's held file as it was.
    if (held != nullptr) env_.Discard(*held);
    status = env_.Rename(file, target, mayReplace);
  }
  if (status != FsStatus::Ok) {
    env_.Discard(file);  // the old file was not touched
    return FromFs(status);
  }
  // The rename is already made, so an error from here on comes with the new content in place.
  // Change therefore drops its cached copy on any failure.
  status = env_.FlushFolder(target);
  if (held != nullptr) {
    *held = file;
  } else {
    env_.Discard(file);
  }
  return FromFs(status);
}

FsStatus IniFiles::LockUntil(const std::string& target,
                             std::chrono::steady_clock::time_point deadline, FileLock& lock) {
  // Rounds up, so 0.4 ms left becomes a wait of 1 ms instead of 0. A deadline already past gives
  // 0, never a negative wait.
  const auto left = std::max(std::chrono::milliseconds(0),
                             std::chrono::ceil<std::chrono::milliseconds>(deadline - env_.Now()));
  return env_.Lock(target, left, lock);
}

WriteStatus IniFiles::ProbeWrite(const std::string& path) {
  if (Transaction* transaction = Transaction::Active(*this)) return transaction->Probe(path);
  // One deadline covers all rounds, so repeated replacements of the file do not extend the wait.
  const auto deadline = env_.Now() + options_.lockTimeout;
  for (;;) {
    std::string target;
    FsStatus status = env_.ResolveLinks(path, target);
    if (status != FsStatus::Ok) return FromFs(status);
    FileLock lock;
    status = LockUntil(target, deadline, lock);
    // Replaced while waiting: look at the file that is there now, as an edit would.
    if (status == FsStatus::Stale && env_.Now() < deadline) continue;
    if (status != FsStatus::Ok) return FromFs(status);
    NewFile file;
    // Passes the locked file's stamp just as an edit does through Publish, so trouble with
    // creating the new file shows up here in the same way.
    status = env_.CreateBeside(target, &lock.stamp, file);
    if (status == FsStatus::Ok) env_.Discard(file);
    env_.Unlock(lock);
    return FromFs(status);
  }
}

// Runs only when no transaction of this engine is active, as each caller checks that first. `edit`
// gets a document and returns the new bytes with a status. It may be called again in a later round
// with a newer document, so it must depend on nothing but its argument and must have no side
// effects.
template <class EditFn>
WriteStatus IniFiles::Change(const std::string& path, const EditFn& edit) {
  const auto deadline = env_.Now() + options_.lockTimeout;
  // Each round looks again at what the name stands for, since another process may have put a file
  // or a link there since the last one; a name that keeps changing ends as Busy at the deadline.
  for (bool first = true;; first = false) {
    // The first round skips this test, so even a lockTimeout of zero gets one try.
    if (!first && env_.Now() >= deadline) return WriteStatus::Busy;
    std::string target;
    FsStatus status = env_.ResolveLinks(path, target);
    if (status != FsStatus::Ok) return FromFs(status);
    FileLock lock;
    status = LockUntil(target, deadline, lock);
    if (status == FsStatus::Stale)
      continue;  // replaced while waiting: lock the file that is there now
    if (status == FsStatus::NotFound) {
      // A missing file is edited as an empty document. No lock is held on this path, so the
      // publication below must not replace anything: if another writer creates the file first, the
      // rename reports Exists and the next round edits that file.
      EditResult result = edit(IniDocument(std::string()));
      if (result.status != EditStatus::Changed) return FromEdit(result.status);  // creates nothing
      if (result.bytes.size() > options_.maxFileBytes) return WriteStatus::TooLarge;
      WriteStatus written = Publish(target, nullptr, result.bytes, false);
      if (written == WriteStatus::Exists)
        continue;  // another writer put something there: edit that
      return written;
    }
    if (status == FsStatus::ReadOnly) {
      // A read-only file is never replaced, but an edit that changes nothing still succeeds.
      Snapshot current = Load(path);
      // Load takes mutex_ itself, which is why this path must not hold it. Without a document
      // there is no telling whether the edit would change anything, so the answer stays ReadOnly.
      if (current.status != ReadStatus::Ok) return WriteStatus::ReadOnly;
      EditResult result = edit(*current.document);
      return result.status == EditStatus::Changed ? WriteStatus::ReadOnly : FromEdit(result.status);
    }
    if (status != FsStatus::Ok) return FromFs(status);

    // Releases the file lock on every way out of the round, including `continue` and exceptions
    // thrown by the edit.
    struct Unlocker {
      Env& env;
      FileLock& lock;
      ~Unlocker() { env.Unlock(lock); }
    } unlocker{env_, lock};
    env_.RemoveLeftovers(target);  // no other writer is active: what is there was left by the dead
    Snapshot current;
    FsStatus readFailure = FsStatus::IoError;
    {
      // The mutex covers only the load. It is free again during the edit and the slow write and
      // flush, so other threads can go on reading.
      std::lock_guard<std::mutex> guard(mutex_);
      // Calls LoadLocked directly, not LoadNow, whose scope shortcut could return a copy older
      // than the locked file; an edit built on that would undo another process's change.
      current = LoadLocked(path, target, lock.stamp, &readFailure);
    }
    // The file went away between the lock and the read; the next round finds out what the name
    // stands for now.
    if (current.status == ReadStatus::Missing) continue;
    if (current.status == ReadStatus::TooLarge) return WriteStatus::TooLarge;
    if (current.status != ReadStatus::Ok) return FromFs(readFailure);
    EditResult result = edit(*current.document);
    if (result.status != EditStatus::Changed) return FromEdit(result.status);
    // Checked before publishing, so an oversized result leaves the old file in place.
    if (result.bytes.size() > options_.maxFileBytes) return WriteStatus::TooLarge;
    WriteStatus written = Publish(target, &lock.stamp, result.bytes, true);
    FileStamp stamp;
    // The rename put a new file at the target, so lock.stamp no longer describes it. The stat is
    // made while the lock is still held.
    const bool stamped = written == WriteStatus::Ok && env_.Stat(target, stamp) == FsStatus::Ok;
    std::lock_guard<std::mutex> guard(mutex_);
    if (!stamped) {
      // The new content may be in place (only the folder flush failed, or the stat after it):
      // the copy of the old file must not answer the rest of the request.
      cache_.erase(path);
      return written;
    }
    // The file is written: running out of memory for the cached copy must not report the write
    // as failed. The old copy's stamp no longer matches, so the next read reads anew.
    try {
      // Builds the cached document from the old one and the edit's result instead of reading the
      // file back. `result` is moved from and must not be used after this.
      Remember(path, stamp,
               std::make_shared<const IniDocument>(*current.document, std::move(result)));
    } catch (const std::bad_alloc&) {
      cache_.erase(path);
    }
    return written;
  }
}

// The same edit exists in two forms: on the transaction's working file, which gives a status, and
// on an immutable document, which gives new bytes for Change to publish.
WriteStatus IniFiles::WriteKey(const std::string& path, std::u16string_view section,
                               std::u16string_view key, std::u16string_view value) {
  if (Transaction* transaction = Transaction::Active(*this))
    return transaction->Edit(path, [&](WorkingFile& w) { return w.WithKey(section, key, value); });
  return Change(path, [&](const IniDocument& d) { return d.WithKey(section, key, value); });
}

WriteStatus IniFiles::WriteExistingKey(const std::string& path, std::u16string_view section,
                                       std::u16string_view key, std::u16string_view value) {
  if (Transaction* transaction = Transaction::Active(*this)) {
    return transaction->Edit(path, [&](WorkingFile& w) {
      return w.HasSection(section) ? w.WithKey(section, key, value) : EditStatus::SectionMissing;
    });
  }
  // The section is looked up inside the edit, on the very document that is then changed and under
  // the file lock. A test before the call would let another process remove the section in between.
  return Change(path, [&](const IniDocument& d) {
    return d.HasSection(section) ? d.WithKey(section, key, value)
                                 : EditResult(EditStatus::SectionMissing, {});
  });
}

WriteStatus IniFiles::WriteKeys(const std::string& path, std::u16string_view section,
                                KeyValues keys) {
  if (Transaction* transaction = Transaction::Active(*this))
    return transaction->Edit(path, [&](WorkingFile& w) { return w.WithKeys(section, keys); });
  // All keys go through one edit: three pairs cost one lock and one rename, and no reader sees
  // only some of them.
  return Change(path, [&](const IniDocument& d) { return d.WithKeys(section, keys); });
}

WriteStatus IniFiles::DeleteSection(const std::string& path, std::u16string_view section) {
  if (Transaction* transaction = Transaction::Active(*this))
    return transaction->Edit(path, [&](WorkingFile& w) { return w.WithoutSection(section); });
  return Change(path, [&](const IniDocument& d) { return d.WithoutSection(section); });
}

WriteStatus IniFiles::RenameSection(const std::string& path, std::u16string_view oldName,
                                    std::u16string_view newName, KeyValues keys) {
  if (Transaction* transaction = Transaction::Active(*this)) {
    return transaction->Edit(
        path, [&](WorkingFile& w) { return w.WithSectionRenamed(oldName, newName, keys); });
  }
  // Name and keys change in one edit, so the new name never appears without its keys.
  // SectionMissing and NameTaken come back through FromEdit with nothing written.
  return Change(path,
                [&](const IniDocument& d) { return d.WithSectionRenamed(oldName, newName, keys); });
}

WriteStatus IniFiles::CreateFile(const std::string& path, std::string_view bytes) {
  if (Transaction* transaction = Transaction::Active(*this))
    return transaction->Create(path, bytes);
  std::string target;
  FsStatus status = env_.ResolveLinks(path, target);
  if (status != FsStatus::Ok) return FromFs(status);
  // Needs no lock: the rename refuses to replace, so of two processes creating the same file one
  // succeeds and the other gets Exists. Nothing is put into the cache here.
  return Publish(target, nullptr, bytes, false);
}

}  // namespace zol::ini
