#include "support/case_fold.h"

#include <cstdint>

namespace zol::support {
namespace {

#include "support/case_fold_table.inc"

char32_t FoldCodePoint(char32_t c) {
  if (c >= kCaseFoldEnd) return c;
  const uint8_t block = kCaseFoldBlockIndex[c >> kCaseFoldBlockBits];
  const char32_t low = c & ((char32_t{1} << kCaseFoldBlockBits) - 1);
  return static_cast<char32_t>(static_cast<int32_t>(c) + kCaseFoldDelta[block][low]);
}

}  // namespace

std::u16string FoldCaseUnicode(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (!pair) {
      // A lone surrogate folds to itself, as every code point without a folding does.
      out += static_cast<char16_t>(FoldCodePoint(unit));
      continue;
    }
    const char32_t low = text[++i];
    const char32_t folded = FoldCodePoint(0x10000 + ((unit - 0xD800u) << 10) + (low - 0xDC00));
    // Simple folding keeps a supplementary code point supplementary.
    out += static_cast<char16_t>(0xD800 + ((folded - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((folded - 0x10000) & 0x3FF));
  }
  return out;
}

}  // namespace zol::support
