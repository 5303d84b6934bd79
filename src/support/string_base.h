// The wide string used for every text inside the library and across the driver boundary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <zol/wide_string.h>

namespace orv::plinth {

// UTF-16 text in one zero-terminated buffer from the task allocator (zol/task_memory.h), laid out
// exactly as zol::WideString (begin, end, capacity end) so that a host's string object can be used
// in place. Lengths and offsets are 32-bit; npos (0xFFFFFFFF) is "not found". A length beyond 32
// bits throws exception::OutOfRange, an offset beyond the end throws exception::OutOfRange2("String
// offset out of range"), a result beyond 32 bits throws OutOfRange2("Resulting string too large"),
// and an allocation failure throws std::bad_alloc. A moved-from string holds no buffer and reads as
// empty.
class StringBase {
 public:
  using size_type = uint32_t;
  static constexpr size_type npos = 0xFFFFFFFFu;

  // An empty string with a buffer of its own.
  StringBase();
  // Copies a zero-terminated UTF-16 text; a null pointer gives the empty string.
  StringBase(const char16_t* text);  // NOLINT(google-explicit-constructor): texts convert freely
  // Copies `length` code units (embedded zeros allowed).
  StringBase(const char16_t* text, size_type length);
  explicit StringBase(std::u16string_view text);
  // Converts a zero-terminated narrow text from the system code page as NarrowToWide does (UTF-8
  // on POSIX systems, where bytes that are not valid UTF-8 become U+FFFD; the ANSI code page on
  // Windows); a null pointer gives the empty string.
  explicit StringBase(const char* text);
  StringBase(const StringBase& other);
  StringBase(StringBase&& other) noexcept;
  StringBase& operator=(const StringBase& other);
  StringBase& operator=(StringBase&& other) noexcept;
  StringBase& operator=(const char16_t* text);
  ~StringBase();

  size_type length() const noexcept;
  size_type size() const noexcept { return length(); }
  bool empty() const noexcept { return length() == 0; }
  // Room for text before the buffer must grow (the terminator's unit is not counted).
  size_type capacity() const noexcept;
  // The zero-terminated text; never null.
  const char16_t* c_str() const noexcept;
  const char16_t* data() const noexcept { return c_str(); }
  std::u16string_view view() const noexcept { return {c_str(), length()}; }
  // Code unit at `index`; index must be below length() (OutOfRange2 otherwise).
  char16_t at(size_type index) const;
  char16_t operator[](size_type index) const noexcept { return c_str()[index]; }

  StringBase& append(std::u16string_view text);
  StringBase& append(const StringBase& text) { return append(text.view()); }
  StringBase& append(const char16_t* text);
  StringBase& append(char16_t unit) { return append(std::u16string_view(&unit, 1)); }
  StringBase& operator+=(const StringBase& text) { return append(text.view()); }
  StringBase& operator+=(const char16_t* text) { return append(text); }
  StringBase& operator+=(char16_t unit) { return append(unit); }

  // Units [offset, offset + count), cut at the end; offset may equal length().
  StringBase substr(size_type offset, size_type count = npos) const;
  // Removes units [offset, offset + count), cut at the end; offset may equal length().
  StringBase& erase(size_type offset, size_type count = npos);
  // Makes the string empty; keeps the buffer.
  void clear() noexcept;
  // Ensures room for `units` code units without another allocation.
  void reserve(size_type units);

  // Position of the first occurrence of `text` at or after `offset`, or npos.
  size_type find(std::u16string_view text, size_type offset = 0) const noexcept;
  size_type find(char16_t unit, size_type offset = 0) const noexcept;
  size_type find_first_of(std::u16string_view set, size_type offset = 0) const noexcept;
  size_type find_first_not_of(std::u16string_view set, size_type offset = 0) const noexcept;
  // Last position at or before `offset` (npos = from the end) whose unit is not in `set`, or npos.
  size_type find_last_not_of(std::u16string_view set, size_type offset = npos) const noexcept;

  // Code unit by code unit; at the first difference the smaller unit is less, otherwise the
  // shorter text is less. Answers -1, 0 or 1.
  int compare(const StringBase& other) const noexcept;
  // Case-insensitive comparison in the user's default locale (see compare.h): -1, 0 or 1.
  int compareNoCase(const StringBase& other) const;

  // UTF-8 form of the text (lone surrogates become U+FFFD).
  std::string toUtf8() const;

  // The host's string object seen as a StringBase (same layout); never copies.
  static StringBase& fromHost(zol::WideString& s) noexcept {
    return reinterpret_cast<StringBase&>(s);
  }
  static const StringBase& fromHost(const zol::WideString& s) noexcept {
    return reinterpret_cast<const StringBase&>(s);
  }

 private:
  void assign(std::u16string_view text);
  // Leaves the pointers null; only for moves.
  struct NoBuffer {};
  explicit StringBase(NoBuffer) noexcept;

  char16_t* begin_ = nullptr;
  char16_t* end_ = nullptr;
  char16_t* capacityEnd_ = nullptr;
};

StringBase operator+(const StringBase& a, const StringBase& b);
StringBase operator+(const StringBase& a, const char16_t* b);
StringBase operator+(const char16_t* a, const StringBase& b);
// Exact (case-sensitive) equality; use compareNoCase for names.
inline bool operator==(const StringBase& a, const StringBase& b) noexcept {
  return a.compare(b) == 0;
}

static_assert(sizeof(StringBase) == sizeof(zol::WideString),
              "StringBase keeps the boundary layout");

}  // namespace orv::plinth
