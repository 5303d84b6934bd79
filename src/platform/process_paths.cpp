/*
 * Asks the kernel for the process's own paths. The two queries of unknown length start with 4096
 * bytes and double up to 1 MiB; a failure gives an empty string, and the temporary folder falls
 * back to /tmp.
 */
#include "platform/process_paths.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <vector>

#include "platform/env.h"

namespace zol::platform {

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long target off without an error and adds no terminator, so a full buffer
    // may hold a truncated path: 4096 bytes in 4096 are read again with 8192.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    if (buffer.size() >= (size_t{1} << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
    // Only ERANGE means that the buffer was too small; another error would come back at any size.
    if (errno != ERANGE || buffer.size() >= (size_t{1} << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string TempFolder() {
  std::optional<std::string> tmpdir = GetEnvironmentVariable("TMPDIR");
  if (tmpdir && !tmpdir->empty()) {
    struct stat st {};
    if (::stat(tmpdir->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string folder = *tmpdir;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      return folder;
    }
  }
  return "/tmp";
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace zol::platform
