// An environment whose variables and process paths a test sets, without touching the process.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system_env.h"

namespace zol::test {

// Whether files carry POSIX permission bits (Windows reports its read-only flag alone).
#ifdef _WIN32
inline constexpr bool kPosixModes = false;
#else
inline constexpr bool kPosixModes = true;
#endif

// The system's real file services, flushing off (tests do not need their files on disk). No
// variable is set until the test sets it: the process's own (TMPDIR, LD_LIBRARY_PATH, ...) are
// never seen. A path left unset is the process's own (the temporary folder: /tmp on Linux). The
// registry is the test's own on every system: the export file named by the variable
// ZOL_REGISTRY_FILE, which a test writes; the system's registry is never read.
class TestEnv : public platform::SystemEnv {
 public:
  TestEnv() : platform::SystemEnv(platform::Flushing::Off) {}

  // Sets variable `name` to `value`; nothing unsets it.
  void SetVariable(const std::string& name, std::optional<std::string> value) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (value)
      variables_[name] = *value;
    else
      variables_.erase(name);
  }
  void SetExecutablePath(std::string path) { Set(executablePath_, std::move(path)); }
  void SetLibraryFolder(std::string folder) { Set(libraryFolder_, std::move(folder)); }
  void SetCurrentDirectory(std::string folder) { Set(currentDirectory_, std::move(folder)); }
  void SetTempFolder(std::string folder) { Set(tempFolder_, std::move(folder)); }

  std::optional<std::string> Variable(const std::string& name) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = variables_.find(name);
    if (found == variables_.end()) return std::nullopt;
    return found->second;
  }
  std::string ExecutablePath() override {
    return Get(executablePath_, [this] { return platform::SystemEnv::ExecutablePath(); });
  }
  std::string LibraryFolder() override {
    return Get(libraryFolder_, [this] { return platform::SystemEnv::LibraryFolder(); });
  }
  std::string CurrentDirectory() override {
    return Get(currentDirectory_, [this] { return platform::SystemEnv::CurrentDirectory(); });
  }
  platform::RegistryStatus ReadRegistryKey(
      platform::RegistryRoot, std::u16string_view,
      std::vector<platform::RegistryValueData>& values) override {
    values.clear();
    return platform::RegistryStatus::NoSystemRegistry;
  }
  std::string TempFolder() override {
    return Get(tempFolder_, [this] { return platform::SystemEnv::TempFolder(); });
  }

 private:
  void Set(std::optional<std::string>& slot, std::string value) {
    std::lock_guard<std::mutex> guard(mutex_);
    slot = std::move(value);
  }
  template <class Fallback>
  std::string Get(const std::optional<std::string>& slot, Fallback fallback) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (slot) return *slot;
    }
    return fallback();
  }

  std::mutex mutex_;
  std::map<std::string, std::string> variables_;
  std::optional<std::string> executablePath_;
  std::optional<std::string> libraryFolder_;
  std::optional<std::string> currentDirectory_;
  std::optional<std::string> tempFolder_;
};

}  // namespace zol::test
