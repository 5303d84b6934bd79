// The heap that string buffers crossing the driver boundary come from: the C heap on Linux, the
// COM task allocator (CoTaskMemAlloc) on Windows, where a host frees what the driver hands back
// with CoTaskMemFree. The substitute host takes every string buffer from here.
#pragma once

#include <zolhost/api.h>

#include <cstddef>

namespace zolhost {

// `bytes` of new memory, or null when memory is short.
ZOLHOST_API void* TaskAlloc(std::size_t bytes) noexcept;
// The block grown or shrunk to `bytes` (moved when needed; null `block` allocates), or null when
// memory is short, the old block then left as it was.
ZOLHOST_API void* TaskRealloc(void* block, std::size_t bytes) noexcept;
// Frees a block from TaskAlloc or TaskRealloc, or one the driver handed back; null is ignored.
ZOLHOST_API void TaskFree(void* block) noexcept;

}  // namespace zolhost
