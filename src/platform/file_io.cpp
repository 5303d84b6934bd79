/*
 * Reads a file through one descriptor, so the type and size checks apply to the very file whose
 * bytes follow.
 */
#include "platform/file_io.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zol::platform {

bool ReadWholeFile(const std::string& path, std::string& out, size_t maxBytes) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxBytes;
  if (ok) {
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) { ok = false; break; }
      if (n == 0) break;
      // The subtraction cannot wrap, since out never grows past maxBytes: with a limit of 10 and 8
      // bytes held, a read of 3 is refused.
      if (static_cast<size_t>(n) > maxBytes - out.size()) { ok = false; break; }
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace zol::platform
