/*
 * Converts between narrow text and UTF-16. A locale name is resolved to a character set first; the
 * text then goes through the in-process UTF-8 code or to the platform converter, whose
 * TextServiceError is rethrown as one of the library's exceptions.
 */
#include "support/charset.h"

#include "platform/text_services.h"
#include "support/exceptions.h"
#include "support/numeric_cast.h"
#include "support/text_service_failure.h"
#include "support/utf8.h"

namespace orv::plinth {

namespace {

using zol::platform::NarrowCharset;

NarrowCharset CharsetOf(std::string_view locale) {
  if (locale.empty()) return NarrowCharset::System;
  if (locale == "US-ASCII") return NarrowCharset::UsAscii;
  if (locale == "cp932") return NarrowCharset::Cp932;
  throw exception::InvalidLocale();
}

}  // namespace

StringBase NarrowToWide(std::string_view text, std::string_view locale) {
  const NarrowCharset charset = CharsetOf(locale);
  // The result is dropped: the cast is here to throw for a length that does not fit, before any
  // conversion starts.
  NumericCast<int32_t>(text.size());
  if (charset == NarrowCharset::System && zol::platform::kSystemCharsetIsUtf8)
    return StringBase(zol::support::DecodeUtf8(text));
  try {
    return StringBase(zol::platform::DecodeNarrow(text, charset));
  } catch (const zol::platform::TextServiceError& failure) {
    ThrowTextServiceFailure(failure);
  }
}

std::string WideToNarrow(std::u16string_view text, std::string_view locale) {
  const NarrowCharset charset = CharsetOf(locale);
  // Utf16ToUtf8 applies its own tighter limit: the tripled length must fit 2^31 - 1, so 715827882
  // units pass and one more throws.
  if (charset == NarrowCharset::System && zol::platform::kSystemCharsetIsUtf8)
    return Utf16ToUtf8(text);
  NumericCast<int32_t>(text.size());
  try {
    return zol::platform::EncodeNarrow(text, charset);
  } catch (const zol::platform::TextServiceError& failure) {
    ThrowTextServiceFailure(failure);
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  NumericCast<int32_t>(text.size());
  // DecodeUtf8 replaces malformed input instead of refusing it, so the strictness rests on this
  // check.
  if (!zol::support::IsUtf8(text)) throw exception::InvalidSequence();
  return zol::support::DecodeUtf8(text);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // Narrow texts are counted in 32 bits, and the UTF-8 form takes three bytes per UTF-16 unit
  // at most.
  NumericCast<int32_t>(CheckedMultiply<size_t>(text.size(), 3));
  return zol::support::EncodeUtf8(text);
}

}  // namespace orv::plinth
