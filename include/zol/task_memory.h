// The allocator of every buffer that crosses the driver boundary: the buffers of string objects
// (zol::WideString), DT_STRING elements included, and the lists of names the driver hands back.
// Whichever side made a buffer, the other may grow or free it with these functions.
//
// On Windows this is the COM task allocator (CoTaskMemAlloc, CoTaskMemRealloc, CoTaskMemFree of
// ole32.dll), one heap for the whole process whatever C runtime each module was built with; a
// host may call those functions directly. Elsewhere it is the C heap (malloc, realloc, free).
#pragma once

#include <cstddef>

#ifdef _WIN32
// As ole32 declares them (objbase.h), repeated here so that this header does not pull in the
// system's headers.
extern "C" {
__declspec(dllimport) void* __stdcall CoTaskMemAlloc(std::size_t bytes);
__declspec(dllimport) void* __stdcall CoTaskMemRealloc(void* block, std::size_t bytes);
__declspec(dllimport) void __stdcall CoTaskMemFree(void* block);
}
#else
#include <cstdlib>
#endif

namespace zol {

// `bytes` of new memory, or null when there is none.
inline void* TaskAlloc(std::size_t bytes) noexcept {
#ifdef _WIN32
  return ::CoTaskMemAlloc(bytes);
#else
  return std::malloc(bytes);
#endif
}

// `block` (null: a new one) moved to `bytes` of memory, its content kept; null when there is no
// memory, `block` then left as it was.
inline void* TaskRealloc(void* block, std::size_t bytes) noexcept {
#ifdef _WIN32
  return ::CoTaskMemRealloc(block, bytes);
#else
  return std::realloc(block, bytes);
#endif
}

// Frees `block`; null is ignored.
inline void TaskFree(void* block) noexcept {
#ifdef _WIN32
  ::CoTaskMemFree(block);
#else
  std::free(block);
#endif
}

}  // namespace zol
