#include "driver/driver_init.h"

#include <zol/status.h>

#include "values/host_allocator.h"

namespace DataCache {

namespace {
constexpr int16_t kStartUp = 0;
constexpr int16_t kShutDown = 1;
}  // namespace

int32_t DriverInit(zol::platform::Env& env, void** hostModule, int16_t mode) noexcept {
  switch (mode) {
    case kStartUp: {
      void* module = hostModule == nullptr ? nullptr : *hostModule;
      HostAllocator allocator;
      allocator.daNew = reinterpret_cast<DaNewFn>(env.FindSymbol(module, "DaNew"));
      allocator.daDelete = reinterpret_cast<DaDeleteFn>(env.FindSymbol(module, "DaDelete"));
      SetHostAllocator(allocator);
      if (allocator.daNew == nullptr || allocator.daDelete == nullptr) return ErrNoHostAllocator;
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
