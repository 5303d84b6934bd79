// The exception for a failed Windows system call (the Windows build's counterpart of PosixError).
#pragma once

#include "support/exceptions.h"

namespace orv::plinth::osdep {

// A failure given as a Windows system error code (GetLastError); the message is the system's
// text for it, cut before the first carriage return. Defined on Windows only.
class WinError : public OSException {
 public:
  explicit WinError(unsigned long errorCode, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE());
  // The portable number, as OSException::code() gives it for the matching errno values.
  uint32_t code() const noexcept override;
};

}  // namespace orv::plinth::osdep
