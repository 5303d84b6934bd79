// Reading and writing DT_STRING elements in place.
#pragma once

#include <string_view>

#include <zol/wide_string.h>

namespace DataCache {

// The text of a string element. An element without a buffer, or whose end lies before its
// begin, reads as the empty text.
std::u16string_view StringElementText(const zol::WideString& element) noexcept;

// Whether a string object's pointers describe a buffer that can be read and assigned in place:
// all three null, or begin <= end <= capacity end with begin set. (That the buffer really is that
// long cannot be checked.)
bool IsWellFormedString(const zol::WideString& text) noexcept;

// Replaces the text of a constructed string element. The element's buffer is kept when the new
// length is at most its capacity and at least half of it; otherwise it is reallocated (realloc,
// the task allocator) to exactly length + 1 units. Answers false, leaving the element as it was,
// when the reallocation fails. `text` must not lie in the element's own buffer.
bool AssignStringElement(zol::WideString& element, std::u16string_view text) noexcept;

}  // namespace DataCache
