/*
 * Forwards task-memory calls to the C heap, keeping no state of its own.
 */
#include <zolhost/task_memory.h>

#include <cstdlib>

namespace zolhost {

void* TaskAlloc(std::size_t bytes) noexcept { return std::malloc(bytes); }
// A size of 0 behaves as the C library chooses, possibly freeing `block`.
void* TaskRealloc(void* block, std::size_t bytes) noexcept { return std::realloc(block, bytes); }
void TaskFree(void* block) noexcept { std::free(block); }

}  // namespace zolhost
