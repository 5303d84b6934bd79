// A fresh folder of a test's own below the system's temporary folder, removed with everything in
// it at the end.
#pragma once

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace zol::test {

class ScratchFolder {
 public:
  // Makes "zol-<purpose>-<process id>-<random>" below the temporary folder. The process id keeps
  // test programs run at the same time apart (a seed or a test's name does not: two runs share
  // them); the random part keeps this process's folders apart, and a name already taken (left by
  // a process that died, or with the same id on another machine sharing the folder) is passed
  // over, so no two live folders are ever one. `purpose` is only for the reader of a folder left
  // behind; it may hold any characters, those outside [A-Za-z0-9-] become '_'.
  explicit ScratchFolder(std::string_view purpose = "test") {
    std::string prefix = "zol-";
    for (char c : purpose) prefix += IsPlain(c) ? c : '_';
    prefix += "-" + std::to_string(ProcessId()) + "-";
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed());
    for (;;) {
      const std::filesystem::path candidate =
          temp / (prefix + std::to_string(random() % 1000000000));
      if (std::filesystem::create_directory(candidate)) {
        path_ = std::filesystem::canonical(candidate);
        return;
      }
    }
  }
  // Removes the folder; entries a test made read-only are made writable first (Windows removes no
  // read-only file, POSIX no entry of a folder without write permission).
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (!error) return;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
      error.clear();
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, absolute and without links in it.
  const std::filesystem::path& path() const { return path_; }
  // `name` (relative, '/' between its parts) below the folder, as a UTF-8 string.
  std::string File(std::string_view name) const {
    const std::u8string folder = path_.u8string();
    return std::string(folder.begin(), folder.end()) + "/" + std::string(name);
  }

 private:
  static bool IsPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  }
  static long ProcessId() {
#ifdef _WIN32
    return static_cast<long>(::_getpid());
#else
    return static_cast<long>(::getpid());
#endif
  }

  std::filesystem::path path_;
};

}  // namespace zol::test
