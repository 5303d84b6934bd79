// The narrow character sets through ICU's converters; the system code page is UTF-8.
#include "support/charset.h"

#include <memory>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utypes.h>

#include "support/exceptions.h"
#include "support/numeric_cast.h"
#include "support/utf8.h"

namespace orv::plinth {

namespace {

constexpr UChar32 kReplacementCharacter = 0xFFFD;

[[noreturn]] void ThrowIcuFailure(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  throw osdep::OSException(status, u_errorName(status));
}

struct ConverterCloser {
  void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Undecodable bytes become U+FFFD whatever the character set's own substitute is.
void SubstituteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                    UConverterCallbackReason reason, UErrorCode* status) {
  // ICU also calls this for resets and closing, when there are no bad bytes to replace, so those
  // reasons must leave without writing.
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  static const UChar replacement = static_cast<UChar>(kReplacementCharacter);
  *status = U_ZERO_ERROR;
  // ICU hands over the conversion error in status. Clearing it first is what lets the conversion
  // go on, and this call would write nothing while a failure is still set.
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

// The converter for a named (non-empty) character set, substituting as the narrow conversions do.
Converter OpenConverter(std::string_view locale) {
  const char* name = nullptr;
  if (locale == "US-ASCII") name = "US-ASCII";
  else if (locale == "cp932") name = "cp932";
  else throw exception::InvalidLocale();
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status));
  if (U_FAILURE(status) || !converter) ThrowIcuFailure(U_FAILURE(status) ? status : U_INTERNAL_PROGRAM_ERROR);
  // ICU calls do nothing once status holds a failure, so the one check after both settings covers
  // either of them.
  ucnv_setToUCallBack(converter.get(), SubstituteReplacementCharacter, nullptr, nullptr, nullptr, &status);
  // Replaces ICU's own substitute, which its default callback writes for characters the set lacks.
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  if (U_FAILURE(status)) ThrowIcuFailure(status);
  return converter;
}

// Runs a two-pass ICU conversion: measure with no room, then convert into a buffer of that size.
template <typename Out, typename Convert>
Out MeasureAndConvert(Convert convert) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = convert(nullptr, 0, &status);
  // With no room, overflow is the expected outcome, and length still holds the full size needed.
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) ThrowIcuFailure(status);
  Out out(static_cast<size_t>(length), typename Out::value_type{});
  if (length == 0) return out;
  // The overflow left by measuring would make ICU refuse the second pass.
  status = U_ZERO_ERROR;
  // The buffer has no room for a terminator; ICU reports that as a warning, which U_FAILURE lets
  // pass.
  convert(out.data(), length, &status);
  if (U_FAILURE(status)) ThrowIcuFailure(status);
  return out;
}

}  // namespace

StringBase NarrowToWide(std::string_view text, std::string_view locale) {
  if (locale.empty()) {
    NumericCast<int32_t>(text.size());
    return StringBase(zol::support::DecodeUtf8(text));
  }
  Converter converter = OpenConverter(locale);
  const int32_t length = NumericCast<int32_t>(text.size());
  return StringBase(MeasureAndConvert<std::u16string>([&](UChar* out, int32_t room, UErrorCode* status) {
    // Both passes must start from the initial state, or the second might not match the measured
    // length.
    ucnv_resetToUnicode(converter.get());
    return ucnv_toUChars(converter.get(), out, room, text.data(), length, status);
  }));
}

std::string WideToNarrow(std::u16string_view text, std::string_view locale) {
  // Utf16ToUtf8 reckons three bytes per unit, so this path refuses texts beyond 715,827,882 units,
  // well below the 2^31 - 1 units tested for the named sets.
  if (locale.empty()) return Utf16ToUtf8(text);
  Converter converter = OpenConverter(locale);
  const int32_t length = NumericCast<int32_t>(text.size());
  return MeasureAndConvert<std::string>([&](char* out, int32_t room, UErrorCode* status) {
    ucnv_resetFromUnicode(converter.get());
    return ucnv_fromUChars(converter.get(), out, room, text.data(), length, status);
  });
}

}  // namespace orv::plinth
