// Start-up and shut-down of the library for a host.
#pragma once

#include <cstdint>

#include "platform/env.h"

namespace DataCache {

// Mode 0: looks up (through `env`) "DaNew" and then "DaDelete" in the module *hostModule (both
// look-ups always run) and stores them as found; answers 60 when either is missing, otherwise
// initialises the XML parser platform and answers 0. A null hostModule or module finds neither.
// Mode 1 answers 0; every other mode answers 157 and changes nothing.
int32_t DriverInit(zol::platform::Env& env, void** hostModule, int16_t mode) noexcept;

}  // namespace DataCache
