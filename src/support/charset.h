// Conversion between narrow (8-bit) text and the library's UTF-16 text.
#pragma once

#include <string>
#include <string_view>

#include "support/string_base.h"

namespace orv::plinth {

// Narrow text in the character set named by `locale` converted to UTF-16. The empty name is the
// system code page (UTF-8 on POSIX systems, the ANSI code page on Windows), "US-ASCII" and
// "cp932" name those character sets (code pages 20127 and 932 on Windows); any other name throws
// exception::InvalidLocale. Undecodable input becomes U+FFFD on POSIX systems; on Windows it
// becomes what the code page's own conversion gives (its default character, U+30FB for cp932;
// US-ASCII drops the eighth bit; a UTF-8 ANSI code page gives U+FFFD). A converter that cannot
// be opened or a failing conversion throws osdep::OSException (carrying the system's error
// number); a text beyond 2^31 - 1 bytes throws exception::OutOfRange.
StringBase NarrowToWide(std::string_view text, std::string_view locale = {});

// UTF-16 text converted to the narrow character set named by `locale` (names as for
// NarrowToWide). Lone surrogates become U+FFFD in UTF-8; characters the other sets lack become
// '?' (on Windows after the code page's nearest match, such as 'e' for U+00E9 in US-ASCII).
std::string WideToNarrow(std::u16string_view text, std::string_view locale = {});

// Strict UTF-8 decoding: a malformed sequence (including overlong forms, surrogates and values
// beyond U+10FFFF) throws exception::InvalidSequence.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-8 form of UTF-16 text; lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace orv::plinth
