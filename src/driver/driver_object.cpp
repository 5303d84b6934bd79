#include "driver/driver_object.h"

#include <memory>

#include "driver/driver.h"
#include "driver/status_guard.h"

namespace DataCache {

IPluginInterfaceDa* NewDriverObject(zol::platform::Env& env, int32_t* status) noexcept {
  return Guard(status, [&]() -> IPluginInterfaceDa* {
    int32_t constructed = Ok;
    auto object = std::make_unique<PLUGIN::ToDriver>(env, nullptr, &constructed);
    if (constructed != Ok) throw static_cast<cErrCodeDa>(constructed);
    ReportStatus(status, Ok);
    return object.release();
  });
}

}  // namespace DataCache
