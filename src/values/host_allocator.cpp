/*
 * Holds the host's allocation functions in one unsynchronised global, both null until first set.
 */
#include "values/host_allocator.h"

namespace DataCache {
namespace {
HostAllocator g_hostAllocator;
}

void SetHostAllocator(HostAllocator allocator) noexcept { g_hostAllocator = allocator; }

const HostAllocator& GetHostAllocator() noexcept { return g_hostAllocator; }

}  // namespace DataCache
