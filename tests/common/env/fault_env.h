// An environment that passes every call to another one and makes chosen calls fail, so that a test
// can take an operation through each of its failure paths in turn: count the calls the operation
// makes, then fail the first, the second, ... and look at what the operation answers and leaves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"

namespace zol::test {

// The file services that can fail, one kind each. AnyIo stands for all of them together: its
// count is theirs added up, and a fault planned for it meets whichever of them comes.
enum class Call {
  Stat,
  Read,
  ResolveLinks,
  Lock,
  CreateBeside,
  Write,
  Flush,
  Rename,
  FlushFolder,
  CreateTempFile,
  ReadBack,
  RemoveFile,
  AnyIo,
};

// A name for `call`, for test messages.
const char* NameOf(Call call);
std::ostream& operator<<(std::ostream& out, Call call);

// What a failing call meets, named after the system's error, and what the call answers for it.
enum class Fault {
  IoError,       // EIO: IoError
  NoSpace,       // ENOSPC: NoSpace
  AccessDenied,  // EACCES: ReadOnly from Lock (a file the process may read but not open for
                 // writing, as PosixEnv answers), AccessDenied from every other call
  TooLarge,      // EFBIG: TooLarge
  // Read alone: the read answers Ok, with the stamp of the whole file, but delivers only the first
  // half (rounded down) of its bytes, as a file cut short while it is read does. An empty file
  // reads as it is.
  ShortRead,
};

// A name for `fault`, for test messages.
const char* NameOf(Fault fault);
std::ostream& operator<<(std::ostream& out, Fault fault);

// Where a call fails, what it leaves:
// - Write puts the first half of the bytes down and then fails, as a full disk does;
// - every other failing call touches nothing (Read and ReadBack answer no bytes, CreateTempFile
//   makes no file).
// The calls that cannot fail (Unlock, Discard, RemoveLeftovers) and every process service (paths,
// variables, modules, the registry, randomness, the clock) pass unchanged and are not counted. The
// caches attached to this environment are its own, not those of the one it wraps.
//
// Every member may be called from several threads at once; a fault planned for the nth call
// meets exactly one call.
class FaultEnv final : public platform::Env {
 public:
  // `real` answers every call that does not fail; it must outlive this environment.
  explicit FaultEnv(platform::Env& real) : real_(real) {}

  // The `nth` call of `kind` from now on (1: the next one) fails with `fault`, once. ShortRead is
  // for Read alone (std::invalid_argument for another kind, or for nth 0). When one call meets two
  // planned faults, the one planned first is taken and the other is spent as well.
  void FailAt(Call kind, uint64_t nth, Fault fault = Fault::IoError);
  // Every call of `kind` from now on fails with `fault`, until Heal.
  void FailEvery(Call kind, Fault fault = Fault::IoError);
  // Forgets every planned fault.
  void Heal();

  // Calls of `kind` made since this environment was made or since ResetCounts, failed ones
  // included.
  uint64_t Calls(Call kind) const;
  // The kinds of those calls, in the order they were made.
  std::vector<Call> History() const;
  // Counts from zero again (planned faults stay where they are).
  void ResetCounts();
  // The size limit that the last Read was given (0 before the first).
  size_t LastReadLimit() const;
  // Runs `hook` once, right after the next ResolveLinks, with the target it found (whether that
  // call failed or not): lets a test change the files between an operation's look at a name and
  // its use of it.
  void AfterNextResolve(std::function<void(const std::string& target)> hook);

  using FsStatus = platform::FsStatus;

  FsStatus Stat(const std::string& path, platform::FileStamp& stamp) override;
  FsStatus Read(const std::string& path, size_t maxBytes, std::string& bytes,
                platform::FileStamp& stamp) override;
  using Env::ResolveLinks;
  FsStatus ResolveLinks(const std::string& path, std::string& target,
                        platform::FileStamp* found) override;
  FsStatus Lock(const std::string& path, std::chrono::milliseconds timeout,
                platform::FileLock& lock) override;
  void Unlock(platform::FileLock& lock) override { real_.Unlock(lock); }
  FsStatus CreateBeside(const std::string& target, const platform::FileStamp* keep,
                        platform::NewFile& file) override;
  FsStatus Write(platform::NewFile& file, std::string_view bytes) override;
  FsStatus Flush(platform::NewFile& file) override;
  FsStatus Rename(platform::NewFile& file, const std::string& target, bool mayReplace) override;
  void Discard(platform::NewFile& file) override { real_.Discard(file); }
  FsStatus FlushFolder(const std::string& path) override;
  void RemoveLeftovers(const std::string& target) override { real_.RemoveLeftovers(target); }
  FsStatus CreateTempFile(const std::string& folder, const std::string& prefix,
                          platform::NewFile& file) override;
  FsStatus ReadBack(platform::NewFile& file, size_t maxBytes, std::string& bytes) override;
  FsStatus RemoveFile(const std::string& path) override;

  std::string ExecutablePath() override { return real_.ExecutablePath(); }
  std::string LibraryFolder() override { return real_.LibraryFolder(); }
  std::string CurrentDirectory() override { return real_.CurrentDirectory(); }
  std::string TempFolder() override { return real_.TempFolder(); }
  std::optional<std::string> Variable(const std::string& name) override {
    return real_.Variable(name);
  }
  std::string FindModule(const std::string& name) override { return real_.FindModule(name); }
  void* FindSymbol(void* module, const char* name) override {
    return real_.FindSymbol(module, name);
  }
  platform::RegistryStatus ReadRegistryKey(
      platform::RegistryRoot root, std::u16string_view path,
      std::vector<platform::RegistryValueData>& values) override {
    return real_.ReadRegistryKey(root, path, values);
  }
  bool FillRandom(uint8_t* out, size_t count) override { return real_.FillRandom(out, count); }
  std::chrono::steady_clock::time_point Now() override { return real_.Now(); }

 private:
  static constexpr size_t kKinds = static_cast<size_t>(Call::AnyIo) + 1;
  struct Plan {
    Call kind;
    uint64_t at;  // the call of `kind` that fails, counted since this environment was made
    bool every;   // every call of `kind` from `at` on
    Fault fault;
  };

  // Counts one call of `kind` and answers the fault it meets, if any.
  std::optional<Fault> Next(Call kind);
  // What a call of `kind` answers for `fault`.
  static FsStatus StatusOf(Call kind, Fault fault);

  platform::Env& real_;
  mutable std::mutex mutex_;             // guards everything below
  std::array<uint64_t, kKinds> made_{};  // calls since this environment was made
  std::array<uint64_t, kKinds> base_{};  // made_ at the last ResetCounts
  std::vector<Call> history_;
  std::vector<Plan> plans_;
  size_t lastReadLimit_ = 0;
  std::function<void(const std::string&)> afterNextResolve_;
};

}  // namespace zol::test
