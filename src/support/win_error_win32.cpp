#include "support/win_error.h"

#include "platform/win32_text.h"

namespace orv::plinth::osdep {

WinError::WinError(unsigned long errorCode, const char* file, int line)
    : OSException(static_cast<int>(errorCode), zol::platform::SystemMessage(errorCode), file,
                  line) {}

uint32_t WinError::code() const noexcept {
  using zol::platform::SystemErrorMeaning;
  switch (zol::platform::MeaningOfSystemError(static_cast<unsigned long>(systemError()))) {
    case SystemErrorMeaning::NotFound:
      return 0x8ABC700Au;  // as NonexistentException
    case SystemErrorMeaning::Exists:
      return 0x8ABC7009u;  // as ObjectAlreadyExists
    case SystemErrorMeaning::AccessDenied:
      return 0x8ABC7019u;  // as AccessDenied
    case SystemErrorMeaning::InvalidArgument:
      return 0x8ABC700Fu;  // as InvalidArgument
    case SystemErrorMeaning::Other:
      break;
  }
  return orv::plinth::exception::Exception::code();
}

}  // namespace orv::plinth::osdep
