/*
 * Maps a text service error to an exception by its kind: NoCollator drops the system code, other
 * kinds pass it on, with failure.what() added outside Windows.
 */
#include "support/text_service_failure.h"

#include "support/exceptions.h"
#ifdef _WIN32
#include "support/win_error.h"
#endif

namespace orv::plinth {

void ThrowTextServiceFailure(const zol::platform::TextServiceError& failure) {
  using Kind = zol::platform::TextServiceError::Kind;
  if (failure.kind() == Kind::NoCollator) throw exception::InvalidLocale();
#ifdef _WIN32
  throw osdep::WinError(static_cast<unsigned long>(failure.code()));
#else
  throw osdep::OSException(static_cast<int>(failure.code()), failure.what());
#endif
}

}  // namespace orv::plinth
