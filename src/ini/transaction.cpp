#include "ini/transaction.h"

#include <algorithm>
#include <mutex>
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
  std::vector<std::pair<std::string, std::string>> targets;  // file finally named, caller's path
  for (std::string& path : paths) {
    std::string target;
    if (files_.env_.ResolveLinks(path, target) != FsStatus::Ok) target = path;
    targets.emplace_back(std::move(target), std::move(path));
  }
  std::sort(targets.begin(), targets.end());
  for (const auto& [target, path] : targets) {
    WriteStatus status = WriteStatus::Ok;
    if (Touch(path, status) == nullptr) return status;
  }
  return WriteStatus::Ok;
}

Transaction::Held* Transaction::Touch(const std::string& path, WriteStatus& status) {
  if (const auto known = byPath_.find(path); known != byPath_.end()) return known->second;
  Env& env = files_.env_;
  const auto deadline = env.Now() + files_.options_.lockTimeout;
  for (;;) {
    auto held = std::make_unique<Held>();
    held->paths.push_back(path);
    FsStatus fs = env.ResolveLinks(path, held->target);
    if (fs == FsStatus::NotFound) {
      held->target = path;
      held->failure = WriteStatus::NoFolder;
    } else if (fs != FsStatus::Ok) {
      status = IniFiles::FromFs(fs);
      return nullptr;
    } else if (const auto same = byTarget_.find(held->target); same != byTarget_.end()) {
      same->second->paths.push_back(path);
      byPath_.emplace(path, same->second);
      return same->second;
    } else {
      fs = files_.LockUntil(held->target, deadline, held->lock);
      if (fs == FsStatus::Stale) {
        if (env.Now() < deadline) continue;  // replaced while waiting: lock what is there now
        fs = FsStatus::Busy;
      }
      if (fs == FsStatus::ReadOnly) {
        // Nobody may change a file this process cannot write but its owner, who does not wait
        // for this transaction: it is read as it is, and edits that change it are refused.
        const Snapshot snapshot = files_.LoadNow(path);
        held->read = snapshot.status;
        held->original = snapshot.document;
        held->failure = WriteStatus::ReadOnly;
      } else if (fs == FsStatus::Ok) {
        held->locked = true;
        env.RemoveLeftovers(held->target);
        FsStatus failure = FsStatus::IoError;
        Snapshot snapshot;
        {
          std::lock_guard<std::mutex> guard(files_.mutex_);
          snapshot = files_.LoadLocked(path, held->target, held->lock.stamp, &failure);
        }
        if (snapshot.status == ReadStatus::Missing) {
          env.Unlock(held->lock);  // removed under the lock's holder: look again
          continue;
        }
        held->read = snapshot.status;
        held->original = snapshot.document;
        if (snapshot.status == ReadStatus::TooLarge) held->failure = WriteStatus::TooLarge;
        else if (snapshot.status != ReadStatus::Ok) held->failure = IniFiles::FromFs(failure);
      } else if (fs != FsStatus::NotFound) {
        status = IniFiles::FromFs(fs);
        return nullptr;
      }
      byTarget_.emplace(held->target, held.get());
    }
    Held* touched = held.get();
    byPath_.emplace(path, touched);
    held_.push_back(std::move(held));
    return touched;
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
  Held* held = Touch(path, status);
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
  Held* held = Touch(path, status);
  if (held == nullptr) return status;
  if (Exists(*held)) return WriteStatus::Exists;
  if (held->failure != WriteStatus::Ok) return held->failure;
  if (bytes.size() > files_.options_.maxFileBytes) return WriteStatus::TooLarge;
  held->working = std::make_shared<WorkingFile>(IniDocument(std::string(bytes)),
                                                files_.options_.maxFileBytes);
  held->changed = true;
  held->changeOrder = ++changes_;
  return WriteStatus::Ok;
}

WriteStatus Transaction::Probe(const std::string& path) {
  WriteStatus status = WriteStatus::Ok;
  Held* held = Touch(path, status);
  if (held == nullptr) return status;
  if (held->failure != WriteStatus::Ok) return held->failure;
  if (!Exists(*held)) return WriteStatus::NoFolder;
  if (!held->probed) {
    // Whether the folder takes the new file that Commit builds: asked once, the answer holds
    // while the transaction keeps the lock.
    NewFile file;
    const FsStatus fs = files_.env_.CreateBeside(held->target, held->locked ? &held->lock.stamp : nullptr, file);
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
  std::vector<Held*> placed;  // the files whose new bytes are in place
  WriteStatus status = WriteStatus::Ok;
  for (Held* held : changed) {
    const std::string bytes = held->working->Bytes();
    if (held->original && bytes == held->original->bytes()) continue;
    const bool existed = held->read != ReadStatus::Missing;
    status = bytes.size() > files_.options_.maxFileBytes
                 ? WriteStatus::TooLarge
                 : files_.Publish(held->target, existed ? &held->lock.stamp : nullptr, bytes, existed,
                                  &held->published);
    // A publication that failed after its rename (the folder flush) has its new bytes in place too.
    if (held->published.handle != -1) placed.push_back(held);
    if (status != WriteStatus::Ok) {
      failedPath_ = held->paths.front();
      break;
    }
  }
  if (status != WriteStatus::Ok) {
    // The files in place get their old bytes back, the last first.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      Held& held = **it;
      if (held.original) {
        files_.Publish(held.target, &held.lock.stamp, held.original->bytes(), true, &held.published);
      } else {
        files_.env_.RemoveFile(held.target);
      }
    }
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
