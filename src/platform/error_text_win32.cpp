/*
 * Turns an errno value into text through a local buffer, giving an empty string when strerror_s
 * fails.
 */
#include "platform/error_text.h"

#include <string.h>

namespace zol::platform {

std::string ErrorText(int errorNumber) {
  char buffer[256] = {};
  return ::strerror_s(buffer, sizeof buffer, errorNumber) == 0 ? std::string(buffer)
                                                               : std::string();
}

}  // namespace zol::platform
