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

// Hash of text that is already folded; `seed` continues a hash of the text before it.
constexpr uint32_t kHashSeed = 2166136261u;
uint32_t HashFolded(std::u16string_view folded, uint32_t seed = kHashSeed);

}  // namespace zol::platform::ini
