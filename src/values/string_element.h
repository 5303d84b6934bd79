// Reading and writing DT_STRING elements in place.
#pragma once

#include <string_view>

#include <zol/wide_string.h>

namespace DataCache {

// The text of a string element. An element without a buffer, or whose end lies before its
// begin, reads as the empty text.
std::u16string_view StringElementText(const zol::WideString& element) noexcept;

// Whether a string object's pointers describe text that can be read: begin and end both null, or
// begin set and not after end. (That the buffer really is that long cannot be checked.)
bool IsReadableString(const zol::WideString& text) noexcept;
// Whether they also describe a buffer that can be assigned in place: readable, and the capacity
// end null along with begin, or else not before end.
bool IsWellFormedString(const zol::WideString& text) noexcept;

// Replaces the text of a constructed string element. The element's buffer is kept when the new
// length is at most its capacity and at least half of it; otherwise it is reallocated (TaskRealloc,
// zol/task_memory.h) to exactly length + 1 units. Answers false, leaving the element as it was,
// when the reallocation fails. `text` must not lie in the element's own buffer.
bool AssignStringElement(zol::WideString& element, std::u16string_view text) noexcept;

}  // namespace DataCache
