/*
 * Creates, fills and removes files with plain system calls, reporting failure by an empty path or
 * false.
 */
#include "platform/temp_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace zol::platform {

std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix) {
  if (folder.empty()) return {};
  std::string pattern = folder;
  if (pattern.back() != '/') pattern += '/';
  pattern += prefix;
  pattern += "XXXXXX";
  // mkostemp overwrites the six X in place, so it needs a writable copy that ends in a zero byte.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return {};
  ::close(fd);
  return std::string(name.data());
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  while (!bytes.empty()) {
    // write may take fewer bytes than asked: when 4 of 10 are taken, the next round sends the
    // other 6.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // close can report a write error that came late, so its result counts too.
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace zol::platform
