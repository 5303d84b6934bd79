// Making the driver object a host addresses in every export.
#pragma once

#include <cstdint>

#include "driver/plugin_interface.h"
#include "platform/env.h"

namespace DataCache {

// A new driver object that reaches the operating system only through `env` (which must outlive
// it), owned by the caller; writes 0 into *status. On a failure answers null and *status is the
// code (81 when memory is short).
IPluginInterfaceDa* NewDriverObject(zol::platform::Env& env, int32_t* status) noexcept;

}  // namespace DataCache
