// Case folding for names that the system matches without regard to case (registry keys and
// values, resource type names).
#pragma once

#include <string>
#include <string_view>

namespace zol::support {

// The folding of one ASCII code unit: A-Z become a-z, everything else stays.
constexpr char16_t FoldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// FoldCase of text that holds a unit beyond ASCII.
std::u16string FoldCaseUnicode(std::u16string_view text);

// Simple Unicode case folding of a UTF-16 text, code point by code point (lone surrogates kept).
// Plain ASCII, the usual case, is folded here without a call.
inline std::u16string FoldCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= 0x80) return FoldCaseUnicode(text);
    c = FoldAscii(c);
  }
  return out;
}

}  // namespace zol::support
