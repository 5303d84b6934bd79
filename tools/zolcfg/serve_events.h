// The changes of the two configuration files, as `zolcfg serve` tells the page of them: a thread
// looks at both files' stamps twice a second, and every event stream waiting hears which changed,
// whoever changed them.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "system.h"

namespace zolcfg {

class ChangeWatcher {
 public:
  // What a waiting stream hears: the generation now, and the files ("storetypes", "stores")
  // changed since the generation it had seen; `stopped` once Stop was called.
  struct Changes {
    uint64_t generation = 0;
    std::vector<std::string> files;
    bool stopped = false;
  };

  // Starts looking at the store-types and stores files every `interval`.
  ChangeWatcher(std::filesystem::path storeTypes, std::filesystem::path stores,
                std::chrono::milliseconds interval = std::chrono::milliseconds(500));
  ChangeWatcher(const ChangeWatcher&) = delete;
  ChangeWatcher& operator=(const ChangeWatcher&) = delete;
  // Stops and ends the thread.
  ~ChangeWatcher();

  // The generation now: a stream that starts hears of the changes after it.
  uint64_t generation();
  // Waits until a file changes after generation `seen`, `timeout` passes or Stop is called.
  Changes WaitAfter(uint64_t seen, std::chrono::milliseconds timeout);
  // Wakes every waiting stream for good; the thread ends.
  void Stop();

 private:
  void Watch();
  Changes Since(uint64_t seen) const;

  static constexpr std::array<const char*, 2> kNames = {"storetypes", "stores"};
  const std::array<std::filesystem::path, 2> files_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t generation_ = 0;
  std::array<uint64_t, 2> changedAt_{};  // the generation of each file's last change
  bool stopped_ = false;
  std::thread thread_;  // last: it starts when everything above is made
};

// The event-stream text of a change: "event: changed" and data {"files": [...]}.
std::string ChangedEvent(const std::vector<std::string>& files);

}  // namespace zolcfg
