#include "platform/error_text.h"

#include <string.h>

namespace zol::platform {

namespace {

// strerror_r comes in two shapes: the GNU one answers the text, the XSI one fills the buffer.
[[maybe_unused]] const char* TextFrom(const char* gnuResult, const char*) { return gnuResult; }
[[maybe_unused]] const char* TextFrom(int xsiResult, const char* buffer) {
  return xsiResult == 0 ? buffer : "";
}

}  // namespace

std::string ErrorText(int errorNumber) {
  char buffer[256] = {};
  const char* text = TextFrom(::strerror_r(errorNumber, buffer, sizeof buffer), buffer);
  return text ? std::string(text) : std::string();
}

}  // namespace zol::platform
