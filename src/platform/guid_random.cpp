/*
 * Fills a buffer from getrandom in a loop, since a call may be interrupted or deliver fewer bytes
 * than asked.
 */
#include "platform/guid_random.h"

#include <cerrno>
#include <sys/random.h>

namespace zol::platform {

bool FillRandomBytes(uint8_t* out, size_t count) {
  while (count > 0) {
    ssize_t n = ::getrandom(out, count, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace zol::platform
