// The library's one UTF-8 codec. Plain ASCII, the usual case, is converted without a call; text
// beyond it goes through ICU's common library, which is loaded on first need.
#pragma once

#include <string>
#include <string_view>

namespace zol::support {

// UTF-16 form of UTF-8 bytes; every ill-formed part becomes one U+FFFD (as ICU's converter does).
std::u16string DecodeUtf8(std::string_view bytes);
// Whether `bytes` are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);
// UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);
// Whether `text` is well-formed UTF-16: every surrogate is one of a high-low pair.
bool IsUtf16(std::u16string_view text);

}  // namespace zol::support
