// The hash of folded section and key names in the INI engine (names are folded with FoldCase of
// support/case_fold.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace zol::ini {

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

}  // namespace zol::ini
