// The substitute host's allocation entry points and the records tests inspect.
//
// DaNew(type, count) returns `count` elements of the data type's size from the C heap, or null
// for an unknown type, DT_UNKNOWN, DT_BLOB or a count below 1. DT_STRING elements come
// constructed: each holds an empty zero-terminated string in a buffer of one unit from
// TaskAlloc (zol/task_memory.h).
// DaDelete(type, data) frees what DaNew returned, string buffers included; a null pointer is
// ignored, a pointer DaNew did not hand out (or already freed) is left alone and counted as a
// bad release. All functions are safe to call from several threads.
#pragma once

#include <zolhost/api.h>

#include <cstddef>
#include <cstdint>

extern "C" {
ZOLHOST_API void* DaNew(int32_t type, int32_t count);
ZOLHOST_API void DaDelete(int32_t type, void* data);
}

namespace zolhost {

// Size in bytes of one element of `type`, 0 for a type without an element layout.
ZOLHOST_API std::size_t ElementSize(int32_t type) noexcept;

// Arrays handed out by DaNew and not yet released.
ZOLHOST_API std::size_t LiveAllocations() noexcept;
// How often DaNew(type, count) succeeded, and how many of those arrays DaDelete released.
ZOLHOST_API int NewCalls(int32_t type, int32_t count) noexcept;
ZOLHOST_API int ReleasedCalls(int32_t type, int32_t count) noexcept;
// DaDelete calls with a pointer DaNew did not hand out or already released, or whose type
// differs from the one it was allocated with (such arrays are still released, by their own type).
ZOLHOST_API int BadReleases() noexcept;
ZOLHOST_API int TypeMismatchedReleases() noexcept;
// Forgets the per-call records and the bad-release counters (live arrays stay tracked).
ZOLHOST_API void ResetAllocationRecords() noexcept;
// Makes the next `calls` DaNew calls fail (answer null) so that out-of-memory paths can be tested.
ZOLHOST_API void FailNextAllocations(int calls) noexcept;

}  // namespace zolhost
