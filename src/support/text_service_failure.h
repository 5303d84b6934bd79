// The library's exception for a failure of the system's text services.
#pragma once

#include "platform/text_services.h"

namespace orv::plinth {

// Throws what a failed text service means to the library: exception::InvalidLocale when no
// collator could be opened, else osdep::OSException carrying the system's number (on Windows
// osdep::WinError, with the system's text for it).
[[noreturn]] void ThrowTextServiceFailure(const zol::platform::TextServiceError& failure);

}  // namespace orv::plinth
