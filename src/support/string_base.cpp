/*
 * Keeps UTF-16 text behind three raw pointers into one task-allocator buffer, either all null
 * (after a move) or ordered begin_ <= end_ <= capacityEnd_ with a zero at *end_. The constructors
 * that take text funnel into the string_view one, which allocates an exact fit. Mutators work in
 * place while the result fits; otherwise they fill a new buffer first and free the old one last,
 * so source text inside the old buffer stays readable and a failed allocation leaves the string
 * unchanged. Searches and comparisons read through view(), which also covers the bufferless state.
 */
#include "support/string_base.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <zol/task_memory.h>

#include "support/charset.h"
#include "support/compare.h"
#include "support/exceptions.h"
#include "support/numeric_cast.h"

namespace orv::plinth {

namespace {

// The longest text a string holds: npos itself stays free to mean "not found".
constexpr StringBase::size_type kMaxLength = StringBase::npos - 1;

StringBase::size_type CheckedLength(size_t length) {
  // Two limits apply: NumericCast throws OutOfRange for a length past 32 bits, and the test below
  // throws OutOfRange2 for 0xFFFFFFFF, the one remaining value, which equals npos.
  const auto checked = NumericCast<StringBase::size_type>(length);
  if (checked > kMaxLength) throw exception::OutOfRange2("Resulting string too large");
  return checked;
}

// Length of a result made of two parts; throws when it leaves the 32-bit range.
StringBase::size_type SumLength(StringBase::size_type a, size_t b) {
  // Subtracting avoids the wrap-around that a + b could suffer; it relies on a being at most
  // kMaxLength. With a = 0xFFFFFFF0, b may be at most 14.
  if (b > kMaxLength - a) throw exception::OutOfRange2("Resulting string too large");
  return a + static_cast<StringBase::size_type>(b);
}

void CheckOffset(StringBase::size_type offset, StringBase::size_type length) {
  if (offset > length) throw exception::OutOfRange2("String offset out of range");
}

// A buffer for `capacity` units plus the terminator.
char16_t* Allocate(StringBase::size_type capacity) {
  // Capacity 5 asks for 12 bytes and capacity 0 for 2, so even empty text has a unit for its
  // terminator.
  const size_t bytes = (static_cast<size_t>(capacity) + 1) * sizeof(char16_t);
  auto* buffer = static_cast<char16_t*>(zol::TaskAlloc(bytes));
  if (!buffer) throw std::bad_alloc();
  return buffer;
}

// Converts a std-library position to a string position (its "not found" to npos).
StringBase::size_type Position(size_t position) noexcept {
  return position == std::u16string_view::npos ? StringBase::npos
                                               : static_cast<StringBase::size_type>(position);
}

constexpr char16_t kEmpty[1] = {u'\0'};

// A zero-terminated text; a null pointer is the empty text.
std::u16string_view ViewOf(const char16_t* text) noexcept {
  return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace

StringBase::StringBase() : StringBase(std::u16string_view()) {}

StringBase::StringBase(const char16_t* text) : StringBase(ViewOf(text)) {}

StringBase::StringBase(const char16_t* text, size_type length)
    : StringBase(text ? std::u16string_view(text, length) : std::u16string_view()) {}

StringBase::StringBase(std::u16string_view text) {
  const size_type length = CheckedLength(text.size());
  begin_ = Allocate(length);
  if (length) std::memcpy(begin_, text.data(), length * sizeof(char16_t));
  end_ = begin_ + length;
  *end_ = u'\0';
  // Points at the terminator's last possible place, one unit before the end of the allocation, so
  // *end_ can be written even when the text fills the capacity.
  capacityEnd_ = end_;
}

StringBase::StringBase(const char* text)
    : StringBase(NarrowToWide(text ? std::string_view(text) : std::string_view())) {}

// Copies the text only, not spare room: a source of length 13 and capacity 20 gives a copy of
// capacity 13.
StringBase::StringBase(const StringBase& other) : StringBase(other.view()) {}

StringBase::StringBase(NoBuffer) noexcept {}

// Delegating to NoBuffer starts from null pointers, so the swaps hand those to the source and
// nothing is allocated, which lets this be noexcept.
StringBase::StringBase(StringBase&& other) noexcept : StringBase(NoBuffer{}) {
  std::swap(begin_, other.begin_);
  std::swap(end_, other.end_);
  std::swap(capacityEnd_, other.capacityEnd_);
}

StringBase& StringBase::operator=(const StringBase& other) {
  assign(other.view());
  return *this;
}

StringBase& StringBase::operator=(StringBase&& other) noexcept {
  // Without this test a self-move would free the buffer and then null the pointers, losing the
  // text.
  if (this != &other) {
    zol::TaskFree(begin_);
    begin_ = std::exchange(other.begin_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    capacityEnd_ = std::exchange(other.capacityEnd_, nullptr);
  }
  return *this;
}

StringBase& StringBase::operator=(const char16_t* text) {
  assign(ViewOf(text));
  return *this;
}

StringBase::~StringBase() { zol::TaskFree(begin_); }

StringBase::size_type StringBase::length() const noexcept {
  return static_cast<size_type>(end_ - begin_);
}

StringBase::size_type StringBase::capacity() const noexcept {
  return static_cast<size_type>(capacityEnd_ - begin_);
}

const char16_t* StringBase::c_str() const noexcept { return begin_ ? begin_ : kEmpty; }

char16_t StringBase::at(size_type index) const {
  if (index >= length()) throw exception::OutOfRange2("String offset out of range");
  return begin_[index];
}

// Replaces the text; `text` may lie inside this string's own buffer.
void StringBase::assign(std::u16string_view text) {
  const size_type length = CheckedLength(text.size());
  // The begin_ test matters for a moved-from string: its capacity reads as 0, so empty text would
  // pass the length test and the terminator would be written through null.
  if (begin_ && length <= capacity()) {
    if (length) std::memmove(begin_, text.data(), length * sizeof(char16_t));
    end_ = begin_ + length;
    *end_ = u'\0';
    return;
  }
  *this = StringBase(text);
}

StringBase& StringBase::append(std::u16string_view text) {
  const size_type oldLength = length();
  const size_type newLength = SumLength(oldLength, text.size());
  if (begin_ && newLength <= capacity()) {
    // memmove: the text may be part of this string.
    if (!text.empty()) std::memmove(end_, text.data(), text.size() * sizeof(char16_t));
  } else {
    // Grow geometrically so that repeated appends stay linear. The old buffer is freed only after
    // the copy, since the text may lie inside it.
    const size_type grown = capacity() > kMaxLength / 2 ? kMaxLength : capacity() * 2;
    // Doubling wins for small additions, the exact need for large ones: from a full capacity of
    // 10, adding 3 units gives 20, adding 15 gives 25.
    const size_type newCapacity = std::max(newLength, grown);
    char16_t* buffer = Allocate(newCapacity);
    if (oldLength) std::memcpy(buffer, begin_, oldLength * sizeof(char16_t));
    if (!text.empty()) std::memcpy(buffer + oldLength, text.data(), text.size() * sizeof(char16_t));
    zol::TaskFree(begin_);
    begin_ = buffer;
    capacityEnd_ = buffer + newCapacity;
  }
  end_ = begin_ + newLength;
  *end_ = u'\0';
  return *this;
}

StringBase& StringBase::append(const char16_t* text) { return append(ViewOf(text)); }

StringBase StringBase::substr(size_type offset, size_type count) const {
  CheckOffset(offset, length());
  return StringBase(view().substr(offset, count));
}

StringBase& StringBase::erase(size_type offset, size_type count) {
  const size_type oldLength = length();
  CheckOffset(offset, oldLength);
  // Clamping against the remaining length avoids computing offset + count, which would wrap for
  // the default npos.
  const size_type removed = std::min(count, oldLength - offset);
  if (removed == 0) return *this;
  const size_type tail = oldLength - offset - removed;
  // Closes the gap by sliding the tail down. For length 10, offset 4 and count 3, units 7 to 9
  // move to 4 to 6 and the new length is 7.
  std::memmove(begin_ + offset, begin_ + offset + removed, tail * sizeof(char16_t));
  end_ = begin_ + offset + tail;
  *end_ = u'\0';
  return *this;
}

void StringBase::clear() noexcept {
  if (!begin_) return;
  end_ = begin_;
  *end_ = u'\0';
}

void StringBase::reserve(size_type units) {
  if (units > kMaxLength) throw exception::OutOfRange2("Resulting string too large");
  // Never shrinks. A moved-from string goes on to allocate even for 0 units, and so owns a buffer
  // again.
  if (begin_ && units <= capacity()) return;
  const size_type oldLength = length();
  const size_type newCapacity = std::max(units, oldLength);
  char16_t* buffer = Allocate(newCapacity);
  // Copies the terminator too; c_str() supplies one from kEmpty when there is no old buffer.
  std::memcpy(buffer, c_str(), (static_cast<size_t>(oldLength) + 1) * sizeof(char16_t));
  zol::TaskFree(begin_);
  begin_ = buffer;
  end_ = buffer + oldLength;
  capacityEnd_ = buffer + newCapacity;
}

StringBase::size_type StringBase::find(std::u16string_view text, size_type offset) const noexcept {
  return Position(view().find(text, offset));
}

StringBase::size_type StringBase::find(char16_t unit, size_type offset) const noexcept {
  return Position(view().find(unit, offset));
}

StringBase::size_type StringBase::find_first_of(std::u16string_view set,
                                                size_type offset) const noexcept {
  return Position(view().find_first_of(set, offset));
}

StringBase::size_type StringBase::find_first_not_of(std::u16string_view set,
                                                    size_type offset) const noexcept {
  return Position(view().find_first_not_of(set, offset));
}

StringBase::size_type StringBase::find_last_not_of(std::u16string_view set,
                                                   size_type offset) const noexcept {
  return Position(
      view().find_last_not_of(set, offset == npos ? std::u16string_view::npos : offset));
}

int StringBase::compare(const StringBase& other) const noexcept {
  return CompareCase(view(), other.view());
}

int StringBase::compareNoCase(const StringBase& other) const {
  return CompareNoCase(view(), other.view());
}

std::string StringBase::toUtf8() const { return Utf16ToUtf8(view()); }

namespace {

// Reserving the whole length up front means neither append has to grow the buffer; the operands
// are only read.
StringBase Concatenate(std::u16string_view a, std::u16string_view b) {
  StringBase result;
  result.reserve(SumLength(CheckedLength(a.size()), b.size()));
  result.append(a).append(b);
  return result;
}

}  // namespace

StringBase operator+(const StringBase& a, const StringBase& b) {
  return Concatenate(a.view(), b.view());
}

StringBase operator+(const StringBase& a, const char16_t* b) {
  return Concatenate(a.view(), ViewOf(b));
}

StringBase operator+(const char16_t* a, const StringBase& b) {
  return Concatenate(ViewOf(a), b.view());
}

}  // namespace orv::plinth
