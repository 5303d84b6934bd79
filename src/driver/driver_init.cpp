#include "driver/driver_init.h"

#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <zol/status.h>

#include "driver/xml_platform_guard.h"
#include "platform/module_symbols.h"
#include "values/host_allocator.h"

namespace DataCache {

namespace {
constexpr int16_t kStartUp = 0;
constexpr int16_t kShutDown = 1;

// ICU keeps process-wide caches (collation data, converters, locales) that only u_cleanup frees,
// and u_cleanup is unsafe while anything else in the host process may still use ICU. Pinning the
// ICU libraries keeps those caches reachable, and reused, when a host unloads and reloads the
// driver, instead of stranding them with each unload.
void PinTextLibraries() noexcept {
  zol::platform::PinModuleContaining(reinterpret_cast<const void*>(&u_getVersion));
  zol::platform::PinModuleContaining(reinterpret_cast<const void*>(&ucol_open));
}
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
      PinTextLibraries();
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
