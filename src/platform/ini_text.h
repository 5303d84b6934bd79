// Text helpers of the INI engine: UTF-8 to and from UTF-16, and the hash of folded names (names
// are folded with FoldCase of platform/case_fold.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zol::platform::ini {

// UTF-16 form of UTF-8 bytes; every ill-formed part becomes one U+FFFD (as ICU's converter does).
std::u16string DecodeUtf8(std::string_view bytes);
// Whether `bytes` are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);
// UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);
// Whether `text` is well-formed UTF-16: every surrogate is one of a high-low pair.
bool IsUtf16(std::u16string_view text);

// Hash of text that is already folded, one code unit at a time (FNV-1a over its two bytes);
// HashUnit continues a hash by one unit, so that a name can be hashed as it is folded.
constexpr uint32_t kHashSeed = 2166136261u;
inline uint32_t HashUnit(uint32_t hash, char16_t unit) {
  hash = (hash ^ (unit & 0xFFu)) * 16777619u;
  return (hash ^ (unit >> 8)) * 16777619u;
}
inline uint32_t HashFolded(std::u16string_view folded, uint32_t seed = kHashSeed) {
  for (char16_t unit : folded) seed = HashUnit(seed, unit);
  return seed;
}

}  // namespace zol::platform::ini
