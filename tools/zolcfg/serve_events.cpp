/*
 * A thread compares both files' stamps with those of its previous round and turns a difference
 * into a new generation, noted per file under the mutex. Streams hand WaitAfter the generation
 * they last saw, so a change that falls between two waits is still reported. Stop wakes the thread
 * and the streams through the same condition variable.
 */
#include "serve_events.h"

#include "json_values.h"

namespace zolcfg {

ChangeWatcher::ChangeWatcher(std::filesystem::path storeTypes, std::filesystem::path stores,
                             std::chrono::milliseconds interval)
    : files_{std::move(storeTypes), std::move(stores)},
      interval_(interval),
      thread_([this] { Watch(); }) {}

ChangeWatcher::~ChangeWatcher() {
  Stop();
  thread_.join();
}

uint64_t ChangeWatcher::generation() {
  std::lock_guard lock(mutex_);
  return generation_;
}

// The caller holds the mutex. With `seen` 3 and changedAt_ {5, 2}, the answer names only
// "storetypes".
ChangeWatcher::Changes ChangeWatcher::Since(uint64_t seen) const {
  Changes changes{generation_, {}, stopped_};
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (changedAt_[i] > seen) changes.files.push_back(kNames[i]);
  }
  return changes;
}

ChangeWatcher::Changes ChangeWatcher::WaitAfter(uint64_t seen, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return stopped_ || generation_ > seen; });
  return Since(seen);
}

void ChangeWatcher::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

void ChangeWatcher::Watch() {
  std::array<system::FileStamp, 2> stamps;
  // These first stamps are the baseline: what changed before them is not reported.
  for (std::size_t i = 0; i < files_.size(); ++i) stamps[i] = system::StampOf(files_[i]);
  std::unique_lock lock(mutex_);
  while (!changed_.wait_for(lock, interval_, [&] { return stopped_; })) {
    // The files are looked at without the lock, so that waiting streams are not held up by a
    // slow disk.
    lock.unlock();
    std::array<bool, 2> differs{};
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const system::FileStamp now = system::StampOf(files_[i]);
      differs[i] = now != stamps[i];
      stamps[i] = now;
    }
    lock.lock();
    if (!differs[0] && !differs[1]) continue;
    // Both files changing in one round share one generation, so a stream hears of them in one
    // event.
    ++generation_;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (differs[i]) changedAt_[i] = generation_;
    }
    changed_.notify_all();
  }
}

std::string ChangedEvent(const std::vector<std::string>& files) {
  return "event: changed\ndata: " + Json{{"files", files}}.dump() + "\n\n";
}

}  // namespace zolcfg
