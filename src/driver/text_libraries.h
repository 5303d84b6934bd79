// The libraries behind the text services (comparison, character sets), kept for the process.
#pragma once

#include "platform/env.h"

namespace DataCache {

// Pins (through `env`) the libraries behind the text services that keep process-wide caches, so
// that a host that unloads and reloads the driver reuses them. Where the system itself provides
// those services there is nothing to pin.
void PinTextLibraries(zol::platform::Env& env) noexcept;

}  // namespace DataCache
