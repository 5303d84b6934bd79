// The string object that crosses the driver boundary.
//
// Host and driver exchange text as this 24-byte object: three pointers into one buffer of UTF-16
// code units from the task allocator (zol/task_memory.h: the COM task allocator on Windows, the C
// heap elsewhere; one heap per process). The buffer is always zero-terminated and has room for
// the terminator beyond the capacity end. Either side may free or grow the other side's buffers.
#pragma once

#include <cstddef>

namespace zol {

struct WideString {
  char16_t* begin;        // first code unit
  char16_t* end;          // the terminating zero unit; length = end - begin
  char16_t* capacityEnd;  // begin + capacity in units; the buffer holds capacity + 1 units
};

static_assert(sizeof(WideString) == 24, "the string object is three pointers");
static_assert(offsetof(WideString, begin) == 0 && offsetof(WideString, end) == 8 &&
                  offsetof(WideString, capacityEnd) == 16,
              "string object layout");

}  // namespace zol
