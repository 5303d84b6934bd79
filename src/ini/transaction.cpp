#include "ini/transaction.h"

#include "ini/commit_journal.h"

#include <algorithm>
#include <mutex>
#include <tuple>
#include <utility>

namespace zol::ini {
namespace {

thread_local Transaction* activeTransaction = nullptr;

}  // namespace

Transaction::Scope::Scope(Transaction* transaction) noexcept : previous_(activeTransaction) {
  activeTransaction = transaction;
}

Transaction::Scope::~Scope() { activeTransaction = previous_; }

Transaction* Transaction::Active(const IniFiles& files) noexcept {
  Transaction* active = activeTransaction;
  return active != nullptr && !active->ended_ && &active->files_ == &files ? active : nullptr;
}

Transaction::~Transaction() { Release(); }

WriteStatus Transaction::Include(std::vector<std::string> paths) {
  Order(std::move(paths));
  for (const Declared& file : declared_) {
    WriteStatus status = WriteStatus::Ok;
    if (Touch(file.path, status, true) == nullptr) {
      failedPath_ = file.path;
      return status;
    }
  }
  return WriteStatus::Ok;
}

void Transaction::Order(std::vector<std::string> paths) {
  // Each path resolved once: by the file it finally names, or as given when that cannot be told.
  declared_.clear();
  for (std::string& path : paths) {
    Declared file;
    file.resolved = files_.env_.ResolveLinks(path, file.target, &file.stamp) == FsStatus::Ok;
    if (!file.resolved) file.target = path;
    file.path = std::move(path);
    declared_.push_back(std::move(file));
  }
  std::sort(declared_.begin(), declared_.end(), [](const Declared& a, const Declared& b) {
    return std::tie(a.target, a.path) < std::tie(b.target, b.path);
  });
}

const Transaction::Declared* Transaction::DeclaredAs(const std::string& path) const {
  const auto found = std::find_if(declared_.begin(), declared_.end(),
                                  [&](const Declared& file) { return file.path == path; });
  return found == declared_.end() ? nullptr : &*found;
}

bool Transaction::AnyJournalBesideTheDeclared() {
  // Files whose stamps are what they were when an earlier look found no journal have not been
  // replaced since: a killed commit's work is no part of them (one that began since has replaced
  // none of them yet), and there is nothing to look for.
  IniFiles::StampedFiles stamps;
  for (const Declared& file : declared_) {
    if (file.resolved) stamps.emplace_back(file.target, file.stamp);
  }
  const bool allStamped = stamps.size() == declared_.size() && !stamps.empty();
  if (allStamped && files_.JournalFreeAt(stamps)) return false;
  const bool any = std::any_of(stamps.begin(), stamps.end(),
                               [&](const auto& file) { return JournalBeside(file.first); });
  // The stamps were taken before the look: a commit that replaced a file after them changed its
  // stamp, and one that replaced it before them and left its journal was seen.
  if (!any && allStamped) files_.RememberJournalFree(std::move(stamps));
  return any;
}

Transaction::Held* Transaction::Touch(const std::string& path, WriteStatus& status, bool forWrite) {
  // A journal beside a configuration file is a killed commit's work: reads then lock too, so that
  // the lock completes it before anything is read, and no reader sees one file new and the other
  // old. Looked for once, at the first read.
  if (!lockReads_ && !journalsLookedFor_) {
    journalsLookedFor_ = true;
    lockReads_ = AnyJournalBesideTheDeclared();
  }
  const bool lock = lockReads_ || forWrite;
  if (const auto known = byPath_.find(path); known != byPath_.end()) {
    Held* held = known->second;
    if (!lock || !held->shared) return held;
    return LockPredecessors(path, status) && Lock(*held, status) ? held : nullptr;
  }
  if (lock && !LockPredecessors(path, status)) return nullptr;
  auto held = std::make_unique<Held>();
  held->paths.push_back(path);
  // A read without the lock takes the file as the transaction found it when the file was
  // declared; a lock looks again, since it may be taken long after.
  const Declared* declared = lock ? nullptr : DeclaredAs(path);
  if (declared != nullptr && !declared->resolved) declared = nullptr;
  FsStatus fs = FsStatus::Ok;
  if (declared != nullptr) {
    held->target = declared->target;
  } else {
    fs = files_.env_.ResolveLinks(path, held->target);
  }
  if (fs == FsStatus::NotFound) {
    held->target = path;
    held->failure = MissingFolderOf(path);
  } else if (fs != FsStatus::Ok) {
    status = IniFiles::FromFs(fs);
    return nullptr;
  } else if (const auto same = byTarget_.find(held->target); same != byTarget_.end()) {
    same->second->paths.push_back(path);
    byPath_.emplace(path, same->second);
    if (lock && same->second->shared && !Lock(*same->second, status)) return nullptr;
    return same->second;
  } else if (!lock) {
    // A read of a transaction that reads without locks: the file as it is now, or as it was
    // when declared.
    const Snapshot snapshot =
        files_.LoadNow(path, declared != nullptr ? &declared->stamp : nullptr);
    held->read = snapshot.status;
    held->original = snapshot.document;
    held->shared = true;
    byTarget_.emplace(held->target, held.get());
  } else {
    if (!Lock(*held, status)) return nullptr;
    byTarget_.emplace(held->target, held.get());
  }
  Held* touched = held.get();
  byPath_.emplace(path, touched);
  held_.push_back(std::move(held));
  return touched;
}

WriteStatus Transaction::MissingFolderOf(const std::string& path) {
  // The links were followed into a folder that is not there while the name's own folder is: the
  // name is a link to nowhere, which a person fixes elsewhere than by making the folder it is in.
  platform::FileStamp folder;
  const bool folderThere =
      files_.env_.Stat(platform::FolderOf(path), folder) == FsStatus::Ok && folder.folder;
  return folderThere ? WriteStatus::LinkToNowhere : WriteStatus::NoFolder;
}

WriteStatus Transaction::LockFailure(const std::string& target, FsStatus fs) {
  // The system locks only regular files and says no more than that it failed; a name that is
  // there as something else is told apart here, since the way out differs from a failing disk's.
  platform::FileStamp stamp;
  if (fs == FsStatus::IoError && files_.env_.Stat(target, stamp) == FsStatus::Ok && !stamp.regular)
    return WriteStatus::NotAFile;
  return IniFiles::FromFs(fs);
}

bool Transaction::JournalBeside(const std::string& target) {
  platform::FileStamp stamp;
  return files_.env_.Stat(JournalPathOf(target), stamp) == FsStatus::Ok;
}

bool Transaction::LockPredecessors(const std::string& path, WriteStatus& status) {
  const Declared* declared = DeclaredAs(path);
  if (declared == nullptr) return true;
  for (const Declared* before = declared_.data(); before != declared; ++before) {
    if (Touch(before->path, status, true) == nullptr) return false;
  }
  return true;
}

bool Transaction::Lock(Held& held, WriteStatus& status) {
  Env& env = files_.env_;
  const std::string& path = held.paths.front();
  const auto deadline = env.Now() + files_.options_.lockTimeout;
  held.shared = false;
  if (held.failure == WriteStatus::NoFolder || held.failure == WriteStatus::LinkToNowhere)
    return true;
  for (;;) {
    FsStatus fs = files_.LockUntil(held.target, deadline, held.lock);
    if (fs == FsStatus::Stale) {
      if (env.Now() < deadline) continue;  // replaced while waiting: lock what is there now
      fs = FsStatus::Busy;
    }
    if (fs == FsStatus::ReadOnly) {
      // Nobody may change a file this process cannot write but its owner, who does not wait for
      // this transaction: it is read as it is, and edits that change it are refused.
      const Snapshot snapshot = files_.LoadNow(path);
      held.read = snapshot.status;
      held.original = snapshot.document;
      held.failure = WriteStatus::ReadOnly;
      return true;
    }
    if (fs == FsStatus::NotFound) {
      held.read = ReadStatus::Missing;
      held.original = nullptr;
      return true;
    }
    if (fs != FsStatus::Ok) {
      status = LockFailure(held.target, fs);
      held.shared = true;  // still only read: a later touch tries the lock again
      return false;
    }
    held.locked = true;
    const JournalState journal = CompleteJournal(held);
    if (journal != JournalState::None) {
      env.Unlock(held.lock);  // the file was replaced: lock the one that is there now
      held.locked = false;
      if (journal == JournalState::Completed) continue;
      // Work a killed commit left that cannot be completed now: nothing may be read or written
      // on top of the half-done files, which a later commit would otherwise make its base.
      status = WriteStatus::Busy;
      held.shared = true;
      return false;
    }
    FsStatus failure = FsStatus::IoError;
    Snapshot snapshot;
    {
      std::lock_guard<std::mutex> guard(files_.mutex_);
      snapshot = files_.LoadLocked(path, held.target, held.lock.stamp, &failure);
    }
    if (snapshot.status == ReadStatus::Missing) {
      env.Unlock(held.lock);  // removed under the lock's holder: look again
      held.locked = false;
      continue;
    }
    // Read again under the lock: what a read without it saw may have changed since.
    held.read = snapshot.status;
    held.original = snapshot.document;
    if (snapshot.status == ReadStatus::TooLarge)
      held.failure = WriteStatus::TooLarge;
    else if (snapshot.status != ReadStatus::Ok)
      held.failure = IniFiles::FromFs(failure);
    return true;
  }
}

Snapshot Transaction::Load(Held& held) const {
  if (held.working && Exists(held)) return Snapshot(ReadStatus::Ok, nullptr, held.working);
  return Snapshot(held.read, held.original);
}

bool Transaction::Exists(const Held& held) const {
  // An edit that left a missing file as it was (deleting a section of it, a refused write) has
  // made a copy of it but creates nothing.
  return held.read != ReadStatus::Missing || held.changed;
}

WriteStatus Transaction::Edit(const std::string& path,
                              const std::function<EditStatus(WorkingFile&)>& edit) {
  WriteStatus status = WriteStatus::Ok;
  Held* held = Touch(path, status, true);
  if (held == nullptr) return status;
  if (held->failure == WriteStatus::ReadOnly && held->original) {
    // A read-only file is never replaced, but an edit that changes nothing still succeeds.
    WorkingFile scratch(*held->original, files_.options_.maxFileBytes);
    const EditStatus result = edit(scratch);
    return result == EditStatus::Changed ? WriteStatus::ReadOnly : IniFiles::FromEdit(result);
  }
  if (held->failure != WriteStatus::Ok) return held->failure;
  if (!held->working) {
    static const IniDocument kEmpty{std::string()};
    held->working = std::make_shared<WorkingFile>(held->original ? *held->original : kEmpty,
                                                  files_.options_.maxFileBytes);
  }
  const EditStatus result = edit(*held->working);
  if (result == EditStatus::Changed && !held->changed) {
    held->changed = true;
    held->changeOrder = ++changes_;
  }
  return IniFiles::FromEdit(result);
}

WriteStatus Transaction::Create(const std::string& path, std::string_view bytes) {
  WriteStatus status = WriteStatus::Ok;
  Held* held = Touch(path, status, true);
  if (held == nullptr) return status;
  if (Exists(*held)) return WriteStatus::Exists;
  if (held->failure != WriteStatus::Ok) return held->failure;
  if (bytes.size() > files_.options_.maxFileBytes) return WriteStatus::TooLarge;
  // No lock can keep a file that is not there from being made by another process meanwhile, so a
  // whole new file is made at once, as outside a transaction: never over one that is there (the
  // other creator wins). The transaction then holds it like any other file, from its next touch.
  status = files_.Publish(held->target, nullptr, bytes, false);
  if (status == WriteStatus::Ok) createdHere_.insert(held->target);
  // Whatever the answer, the file may be there now (only the folder's flush failed, or another
  // creator was first): the next look goes to the disk.
  Forget(*held);
  return status;
}

void Transaction::Forget(const Held& held) {
  for (const std::string& path : held.paths) byPath_.erase(path);
  byTarget_.erase(held.target);
  held_.erase(
      std::find_if(held_.begin(), held_.end(), [&](const auto& h) { return h.get() == &held; }));
}

WriteStatus Transaction::Probe(const std::string& path) {
  WriteStatus status = WriteStatus::Ok;
  Held* held = Touch(path, status, true);
  if (held == nullptr) return status;
  if (held->failure != WriteStatus::Ok) return held->failure;
  if (!Exists(*held)) return WriteStatus::NoFolder;
  if (!held->probed) {
    // Whether the folder takes the new file that Commit builds: asked once, the answer holds
    // while the transaction keeps the lock.
    NewFile file;
    const FsStatus fs =
        files_.env_.CreateBeside(held->target, held->locked ? &held->lock.stamp : nullptr, file);
    if (fs == FsStatus::Ok) files_.env_.Discard(file);
    held->probed = IniFiles::FromFs(fs);
  }
  return *held->probed;
}

bool Transaction::KnowsExists(const std::string& path, bool& exists) const {
  const auto known = byPath_.find(path);
  if (known == byPath_.end()) return false;
  exists = Exists(*known->second);
  return true;
}

WriteStatus Transaction::Commit() {
  if (ended_) return WriteStatus::Busy;
  std::vector<Held*> changed;
  for (const auto& held : held_) {
    if (held->changed) changed.push_back(held.get());
  }
  std::sort(changed.begin(), changed.end(),
            [](const Held* a, const Held* b) { return a->changeOrder < b->changeOrder; });
  std::vector<std::pair<Held*, std::string>> replacements;  // file, new bytes
  WriteStatus status = WriteStatus::Ok;
  for (Held* held : changed) {
    std::string bytes = held->working->Bytes();
    if (held->original && bytes == held->original->bytes()) continue;
    if (bytes.size() > files_.options_.maxFileBytes) {
      failedPath_ = held->paths.front();
      Release();
      return WriteStatus::TooLarge;
    }
    replacements.emplace_back(held, std::move(bytes));
  }
  Env& env = files_.env_;
  // Two or more replacements: a journal of them first, so that a process killed between them
  // leaves work that the next transaction completes.
  std::string journal;
  if (replacements.size() > 1) {
    std::vector<JournalEntry> entries;
    const Held* first = replacements.front().first;
    for (const auto& [held, bytes] : replacements) {
      entries.push_back({held->target, bytes});
      if (held->target < first->target) first = held;
    }
    journal = JournalPathOf(first->target);
    status = files_.Publish(journal, nullptr, EncodeJournal(entries), true);
    if (status != WriteStatus::Ok) {
      env.RemoveFile(journal);
      failedPath_ = first->paths.front();
      Release();
      return status;
    }
    // The new files of journals whose writers were killed before renaming them go as the
    // configuration files' do (only once the journal is there is it a target to look beside).
    env.RemoveLeftovers(journal);
  }
  std::vector<Held*> placed;  // the files whose new bytes are in place
  for (const auto& [held, bytes] : replacements) {
    const bool existed = held->read != ReadStatus::Missing;
    // No other writer is active: new files left beside it are the dead's.
    if (held->locked) env.RemoveLeftovers(held->target);
    status = files_.Publish(held->target, existed ? &held->lock.stamp : nullptr, bytes, existed,
                            &held->published);
    // A publication that failed after its rename (the folder flush) has its new bytes in place too.
    if (held->published.handle != -1) placed.push_back(held);
    if (status != WriteStatus::Ok) {
      failedPath_ = held->paths.front();
      break;
    }
  }
  bool whole = true;  // every file is all old or all new
  if (status != WriteStatus::Ok) {
    // The files in place get their old bytes back, the last first.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      Held& held = **it;
      WriteStatus undone = WriteStatus::Ok;
      if (held.original && createdHere_.count(held.target) == 0) {
        undone = files_.Publish(held.target, &held.lock.stamp, held.original->bytes(), true,
                                &held.published);
      } else if (env.RemoveFile(held.target) != FsStatus::Ok) {  // there was no file before
        undone = WriteStatus::IoError;
      }
      if (undone != WriteStatus::Ok) whole = false;
    }
    // A file the transaction made at once was not there before it either.
    for (const std::string& target : createdHere_) {
      const bool undone = std::any_of(placed.begin(), placed.end(),
                                      [&](const Held* h) { return h->target == target; });
      if (!undone && env.RemoveFile(target) != FsStatus::Ok) whole = false;
    }
  }
  // A journal whose undoing failed stays: the next transaction then completes the new state
  // rather than leave the files disagreeing.
  if (!journal.empty() && whole) {
    // A journal that stays only gives the next transaction the same bytes again; a removal that
    // fails is tried once more all the same, so that none is left for a passing failure.
    if (env.RemoveFile(journal) != FsStatus::Ok) env.RemoveFile(journal);
    env.FlushFolder(journal);
  }
  {
    // The cache must not answer with the copies read before the files were replaced.
    std::lock_guard<std::mutex> guard(files_.mutex_);
    for (const Held* held : placed) {
      for (const std::string& path : held->paths) files_.cache_.erase(path);
    }
  }
  Release();
  return status;
}

Transaction::JournalState Transaction::CompleteJournal(const Held& held) {
  Env& env = files_.env_;
  const std::string journal = JournalPathOf(held.target);
  FileStamp stamp;
  if (env.Stat(journal, stamp) != FsStatus::Ok || !stamp.regular) return JournalState::None;
  // Only what the file's own writers can have left is taken: a journal of the file's owner that
  // names none but this transaction's configuration files.
  std::string bytes;
  if (stamp.owner != held.lock.stamp.owner ||
      env.Read(journal, std::size_t{2} * files_.options_.maxFileBytes + 4096, bytes, stamp) !=
          FsStatus::Ok)
    return JournalState::None;
  const std::optional<std::vector<JournalEntry>> entries = DecodeJournal(bytes);
  const auto known = [&](const std::string& target) {
    return target == held.target ||
           std::any_of(declared_.begin(), declared_.end(), [&](const Declared& file) {
             return file.resolved && file.target == target;
           });
  };
  if (!entries || !std::all_of(entries->begin(), entries->end(),
                               [&](const JournalEntry& e) { return known(e.target); }))
    return JournalState::None;
  // The others come after this file in the locking order: their locks are taken as any
  // transaction takes them.
  const auto deadline = env.Now() + files_.options_.lockTimeout;
  std::vector<std::pair<const JournalEntry*, FileLock>> locked;
  bool complete = true;
  for (const JournalEntry& entry : *entries) {
    FileLock lock = entry.target == held.target ? held.lock : FileLock{};
    if (entry.target != held.target) {
      const FsStatus fs = files_.LockUntil(entry.target, deadline, lock);
      if (fs != FsStatus::Ok && fs != FsStatus::NotFound) {
        complete = false;
        break;
      }
    }
    locked.emplace_back(&entry, lock);
  }
  if (complete) {
    for (const auto& [entry, lock] : locked) {
      const bool there = lock.handle >= 0 || entry->target == held.target;
      if (files_.Publish(entry->target, there ? &lock.stamp : nullptr, entry->bytes, there) !=
          WriteStatus::Ok)
        complete = false;
    }
  }
  for (auto& [entry, lock] : locked) {
    if (entry->target != held.target && lock.handle >= 0) env.Unlock(lock);
  }
  if (!complete) return JournalState::Pending;
  env.RemoveFile(journal);
  env.FlushFolder(journal);
  std::lock_guard<std::mutex> guard(files_.mutex_);
  files_.cache_.clear();
  return JournalState::Completed;
}

void Transaction::Discard() { Release(); }

void Transaction::Release() {
  for (const auto& held : held_) {
    if (held->locked) files_.env_.Unlock(held->lock);
    held->locked = false;
    files_.env_.Discard(held->published);  // renamed into place: only closed
  }
  held_.clear();
  byPath_.clear();
  byTarget_.clear();
  ended_ = true;
}

}  // namespace zol::ini
