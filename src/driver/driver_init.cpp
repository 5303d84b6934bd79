#include "driver/driver_init.h"

#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <zol/status.h>

#include "driver/xml_platform_guard.h"
#include "values/host_allocator.h"

namespace DataCache {

namespace {
constexpr int16_t kStartUp = 0;
constexpr int16_t kShutDown = 1;

// ICU keeps process-wide caches (collation data, converters, locales) that only u_cleanup frees,
// and u_cleanup is unsafe while anything else in the host process may still use ICU. Pinning the
// ICU libraries keeps those caches reachable, and reused, when a host unloads and reloads the
// driver, instead of stranding them with each unload.
void PinTextLibraries(zol::platform::Env& env) noexcept {
  env.PinModuleContaining(reinterpret_cast<const void*>(&u_getVersion));
  env.PinModuleContaining(reinterpret_cast<const void*>(&ucol_open));
}
}  // namespace

int32_t DriverInit(zol::platform::Env& env, void** hostModule, int16_t mode) noexcept {
  switch (mode) {
    case kStartUp: {
      void* module = hostModule == nullptr ? nullptr : *hostModule;
      HostAllocator allocator;
      allocator.daNew = reinterpret_cast<DaNewFn>(env.FindSymbol(module, "DaNew"));
      allocator.daDelete =
          reinterpret_cast<DaDeleteFn>(env.FindSymbol(module, "DaDelete"));
      SetHostAllocator(allocator);
      if (allocator.daNew == nullptr || allocator.daDelete == nullptr) return ErrNoHostAllocator;
      PinTextLibraries(env);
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
