/*
 * Forwards task-memory calls to the COM task allocator, which needs no prior CoInitialize.
 */
#include <objbase.h>
#include <zolhost/task_memory.h>

namespace zolhost {

void* TaskAlloc(std::size_t bytes) noexcept { return CoTaskMemAlloc(bytes); }
// With 0 bytes and a non-null `block`, this frees it and returns null.
void* TaskRealloc(void* block, std::size_t bytes) noexcept { return CoTaskMemRealloc(block, bytes); }
void TaskFree(void* block) noexcept { CoTaskMemFree(block); }

}  // namespace zolhost
