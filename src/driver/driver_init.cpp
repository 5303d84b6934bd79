#include "driver/driver_init.h"

#include <zol/status.h>

#include "driver/xml_platform_guard.h"
#include "platform/module_symbols.h"
#include "values/host_allocator.h"

namespace DataCache {

namespace {
constexpr int16_t kStartUp = 0;
constexpr int16_t kShutDown = 1;
}  // namespace

int32_t DriverInit(void** hostModule, int16_t mode) noexcept {
  switch (mode) {
    case kStartUp: {
      void* module = hostModule == nullptr ? nullptr : *hostModule;
      HostAllocator allocator;
      allocator.daNew = reinterpret_cast<DaNewFn>(zol::platform::FindModuleSymbol(module, "DaNew"));
      allocator.daDelete =
          reinterpret_cast<DaDeleteFn>(zol::platform::FindModuleSymbol(module, "DaDelete"));
      SetHostAllocator(allocator);
      if (allocator.daNew == nullptr || allocator.daDelete == nullptr) return ErrNoHostAllocator;
      LibraryXmlPlatform().Initialize();
      return Ok;
    }
    case kShutDown:
      // The parser platform stays up until the library is unloaded.
      return Ok;
    default:
      return ErrInvalidMode;
  }
}

}  // namespace DataCache
