// The library's one UTF-8 codec, the same on every system. Plain ASCII, the usual case, is copied
// unit for unit after one scan.
#pragma once

#include <string>
#include <string_view>

namespace zol::support {

// UTF-16 form of UTF-8 bytes; every maximal ill-formed subpart (the longest start of a
// well-formed sequence, or a single byte that starts none) becomes one U+FFFD, as Unicode
// recommends and ICU's converter does. Embedded zero bytes are kept.
std::u16string DecodeUtf8(std::string_view bytes);
// Whether `bytes` are well-formed UTF-8: no overlong form, no surrogate, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view bytes);
// UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);
// Whether `text` is well-formed UTF-16: every surrogate is one of a high-low pair.
bool IsUtf16(std::u16string_view text);

}  // namespace zol::support
