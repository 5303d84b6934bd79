#include "driver/text_libraries.h"

namespace DataCache {

// Comparison and code pages are the system's own services, which live as long as the process.
void PinTextLibraries(zol::platform::Env&) noexcept {}

}  // namespace DataCache
