#include <zolhost/strings.h>

#include <zol/task_memory.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace zolhost {

zol::WideString MakeString(std::u16string_view text) {
  zol::WideString s{nullptr, nullptr, nullptr};
  AssignString(s, text);
  return s;
}

// The string must be null or own a task-memory buffer, since that is what gets resized. The text
// must not point into that same buffer, which may move before the copy.
void AssignString(zol::WideString& s, std::u16string_view text) {
  const std::size_t units = text.size() + 1;
  void* buffer = zol::TaskRealloc(s.begin, units * sizeof(char16_t));
  // A failed resize leaves the old buffer and the string as they were.
  if (buffer == nullptr) throw std::bad_alloc();
  auto* begin = static_cast<char16_t*>(buffer);
  if (!text.empty()) std::memcpy(begin, text.data(), text.size() * sizeof(char16_t));
  begin[text.size()] = 0;
  // The terminator lies outside the length: "ab" takes three units, and both later pointers stand
  // at begin + 2.
  s = {begin, begin + text.size(), begin + text.size()};
}

void FreeString(zol::WideString& s) noexcept {
  zol::TaskFree(s.begin);
  s = {nullptr, nullptr, nullptr};
}

std::u16string_view View(const zol::WideString& s) noexcept {
  // Null or reversed pointers read as empty, so the subtraction cannot turn negative and become a
  // huge size.
  if (s.begin == nullptr || s.end < s.begin) return {};
  return {s.begin, static_cast<std::size_t>(s.end - s.begin)};
}

std::string ToUtf8(std::u16string_view text) {
  // The ASCII run a text starts with, usually all of it, is copied unit by unit without the
  // checks of appending one character at a time.
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  std::string out(ascii, '\0');
  std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(ascii), out.begin(),
                 [](char16_t unit) { return static_cast<char>(unit); });
  if (ascii == text.size()) return out;
  out.reserve(text.size());  // at least one byte per unit
  for (std::size_t i = ascii; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::optional<std::u16string> FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || text.size() - i < length) return std::nullopt;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    i += length;
  }
  return out;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) noexcept {
  if (a.size() != b.size()) return false;
  // Only A to Z are folded, by adding 32; accented letters must match exactly.
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

OwnedString OwnedString::Adopt(zol::WideString s) noexcept {
  OwnedString owned{Empty{}};
  // Takes over the buffer itself, so the caller must not free it afterwards.
  owned.s_ = s;
  return owned;
}

OwnedString::OwnedString(OwnedString&& other) noexcept
    : s_(std::exchange(other.s_, {nullptr, nullptr, nullptr})) {}

OwnedString& OwnedString::operator=(OwnedString&& other) noexcept {
  // Without this check, moving a string onto itself would free its text and leave it empty.
  if (this != &other) {
    FreeString(s_);
    s_ = std::exchange(other.s_, {nullptr, nullptr, nullptr});
  }
  return *this;
}

}  // namespace zolhost
