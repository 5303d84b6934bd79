// Random bytes from the kernel for new identifiers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zol::platform {

// Fills `count` bytes at `out` from the kernel's random source; false when it cannot.
bool FillRandomBytes(uint8_t* out, size_t count);

}  // namespace zol::platform
