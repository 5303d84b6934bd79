#include "values/string_element.h"

#include <cstring>

#include <zol/task_memory.h>

namespace DataCache {
namespace {

// Units the buffer holds before the terminator; 0 for a missing or inconsistent buffer.
std::size_t CapacityOf(const zol::WideString& element) noexcept {
  if (element.begin == nullptr || element.capacityEnd < element.begin) return 0;
  return static_cast<std::size_t>(element.capacityEnd - element.begin);
}

}  // namespace

std::u16string_view StringElementText(const zol::WideString& element) noexcept {
  if (element.begin == nullptr || element.end < element.begin) return {};
  return {element.begin, static_cast<std::size_t>(element.end - element.begin)};
}

bool IsReadableString(const zol::WideString& text) noexcept {
  return text.begin == nullptr ? text.end == nullptr : text.begin <= text.end;
}

bool IsWellFormedString(const zol::WideString& text) noexcept {
  if (!IsReadableString(text)) return false;
  return text.begin == nullptr ? text.capacityEnd == nullptr : text.end <= text.capacityEnd;
}

bool AssignStringElement(zol::WideString& element, std::u16string_view text) noexcept {
  const std::size_t length = text.size();
  const std::size_t capacity = CapacityOf(element);
  // Keeping a buffer far larger than the text would waste it, so it shrinks as well as grows.
  if (element.begin == nullptr || length > capacity || length * 2 < capacity) {
    void* grown = zol::TaskRealloc(element.begin, (length + 1) * sizeof(char16_t));
    if (grown == nullptr) return false;
    element.begin = static_cast<char16_t*>(grown);
    element.capacityEnd = element.begin + length;
  }
  if (length != 0) std::memcpy(element.begin, text.data(), length * sizeof(char16_t));
  element.begin[length] = u'\0';
  element.end = element.begin + length;
  return true;
}

}  // namespace DataCache
