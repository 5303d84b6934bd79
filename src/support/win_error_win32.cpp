/*
 * Turns a Windows error code into an exception with the system's message, and maps some codes to
 * portable numbers.
 */
#include "support/win_error.h"

#include <windows.h>

#include "platform/win32_text.h"

namespace orv::plinth::osdep {

WinError::WinError(unsigned long errorCode, const char* file, int line)
    : OSException(static_cast<int>(errorCode), zol::platform::SystemMessage(errorCode), file, line) {}

// Codes with the same meaning share a number, so a missing file and a missing path both give
// 0x8ABC700A; unlisted codes get the base class's number.
uint32_t WinError::code() const noexcept {
  switch (static_cast<DWORD>(systemError())) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return 0x8ABC700Au;  // as NonexistentException
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return 0x8ABC7009u;  // as ObjectAlreadyExists
    case ERROR_ACCESS_DENIED: return 0x8ABC7019u;  // as AccessDenied
    case ERROR_INVALID_PARAMETER: return 0x8ABC700Fu;  // as InvalidArgument
    default: return orv::plinth::exception::Exception::code();
  }
}

}  // namespace orv::plinth::osdep
