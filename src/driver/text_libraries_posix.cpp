#include "driver/text_libraries.h"

#include <unicode/ucol.h>
#include <unicode/uversion.h>

namespace DataCache {

// ICU keeps process-wide caches (collation data, converters, locales) that only u_cleanup frees,
// and u_cleanup is unsafe while anything else in the host process may still use ICU. Pinning the
// ICU libraries keeps those caches reachable, and reused, when a host unloads and reloads the
// driver, instead of stranding them with each unload.
void PinTextLibraries(zol::platform::Env& env) noexcept {
  env.PinModuleContaining(reinterpret_cast<const void*>(&u_getVersion));
  env.PinModuleContaining(reinterpret_cast<const void*>(&ucol_open));
}

}  // namespace DataCache
