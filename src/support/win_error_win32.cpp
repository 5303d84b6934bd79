#include "support/win_error.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "support/utf8.h"

namespace orv::plinth::osdep {
namespace {

// The system's text for an error code, in the user's language; empty when it has none.
std::string SystemText(DWORD errorCode) {
  wchar_t text[512] = {};
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, errorCode, 0, text, sizeof text / sizeof text[0],
                                        nullptr);
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(text), length);
  return zol::support::EncodeUtf8(wide.substr(0, wide.find(u'\r')));
}

}  // namespace

WinError::WinError(unsigned long errorCode, const char* file, int line)
    : OSException(static_cast<int>(errorCode), SystemText(errorCode), file, line) {}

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
