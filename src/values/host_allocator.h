// The host's allocation entry points, resolved once by ZOL_102_DriverInit mode 0.
#pragma once

#include <cstdint>

namespace DataCache {

using DaNewFn = void* (*)(int32_t type, int32_t count);
using DaDeleteFn = void (*)(int32_t type, void* data);

struct HostAllocator {
  DaNewFn daNew = nullptr;
  DaDeleteFn daDelete = nullptr;
};

// Stores the entry points found in the host module (either may be null when missing). Called
// without a lock: the host must not run it concurrently with other exports.
void SetHostAllocator(HostAllocator allocator) noexcept;
// The entry points last stored; both null before the first DriverInit.
const HostAllocator& GetHostAllocator() noexcept;

}  // namespace DataCache
