// The text services through ICU: its collation and its converters.
#include "platform/text_services.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucol.h>
#include <unicode/uclean.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace zol::platform {

namespace {

constexpr UChar32 kReplacementCharacter = 0xFFFD;
// ICU's locale for the C and POSIX locales.
constexpr const char* kCodePointLocale = "en_US_POSIX";

// ICU is linked into the module that holds this layer (the driver library, or a program), a copy
// no other code in the process uses. Its process-wide caches (collation data, converters,
// locales) are only freed by u_cleanup, which is safe once none of this module's ICU objects is
// left: this object is made when the module is loaded, before the collator and every converter,
// and so is destroyed after them when the module is unloaded, and a host that unloads the driver
// library gets all of ICU's memory back.
struct IcuCachesRelease {
  ~IcuCachesRelease() { u_cleanup(); }
};
const IcuCachesRelease icuCachesRelease;

[[noreturn]] void ThrowIcuFailure(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  throw TextServiceError(TextServiceError::Kind::System, status, u_errorName(status));
}

std::unique_ptr<icu::Collator> OpenCollator(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator)
    throw TextServiceError(TextServiceError::Kind::NoCollator, status, "");
  collator->setStrength(icu::Collator::SECONDARY);
  return collator;
}

bool IgnoresCase(const icu::Collator& collator) {
  UErrorCode status = U_ZERO_ERROR;
  return collator.compare(u"a", 1, u"A", 1, status) == UCOL_EQUAL && U_SUCCESS(status);
}

// The process's one collator: default locale, secondary strength (accents count, case does not).
// An environment without a locale (C/POSIX) maps to en_US_POSIX, whose collation orders by code
// point, which tells case apart at every strength; the root collation stands in for it, so that
// names still compare without case. That locale is known by name, so that a command run without
// a locale does not load its collation only to drop it. Opened on first use and closed when the
// library is unloaded, so that a host that loads and unloads the driver leaks nothing. Comparing
// through a const collator is safe from several threads.
const icu::Collator& DefaultCollator() {
  static const std::unique_ptr<const icu::Collator> collator = [] {
    const icu::Locale& locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getName(), kCodePointLocale) == 0)
      return std::unique_ptr<const icu::Collator>(OpenCollator(icu::Locale::getRoot()));
    std::unique_ptr<icu::Collator> opened = OpenCollator(locale);
    if (!IgnoresCase(*opened)) opened = OpenCollator(icu::Locale::getRoot());
    return std::unique_ptr<const icu::Collator>(std::move(opened));
  }();
  return *collator;
}

struct ConverterCloser {
  void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Undecodable bytes become U+FFFD whatever the character set's own substitute is.
void SubstituteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*,
                                    int32_t, UConverterCallbackReason reason, UErrorCode* status) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  static const UChar replacement = static_cast<UChar>(kReplacementCharacter);
  *status = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

const char* ConverterName(NarrowCharset charset) {
  switch (charset) {
    case NarrowCharset::System:
      return "UTF-8";
    case NarrowCharset::UsAscii:
      return "US-ASCII";
    case NarrowCharset::Cp932:
      return "cp932";
  }
  return "UTF-8";
}

// The converter for `charset`, substituting as the narrow conversions do.
Converter OpenConverter(NarrowCharset charset) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(ConverterName(charset), &status));
  if (U_FAILURE(status) || !converter)
    ThrowIcuFailure(U_FAILURE(status) ? status : U_INTERNAL_PROGRAM_ERROR);
  ucnv_setToUCallBack(converter.get(), SubstituteReplacementCharacter, nullptr, nullptr, nullptr,
                      &status);
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  if (U_FAILURE(status)) ThrowIcuFailure(status);
  return converter;
}

// Runs a two-pass ICU conversion: measure with no room, then convert into a buffer of that size.
template <typename Out, typename Convert>
Out MeasureAndConvert(Convert convert) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = convert(nullptr, 0, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) ThrowIcuFailure(status);
  Out out(static_cast<size_t>(length), typename Out::value_type{});
  if (length == 0) return out;
  status = U_ZERO_ERROR;
  convert(out.data(), length, &status);
  if (U_FAILURE(status)) ThrowIcuFailure(status);
  return out;
}

}  // namespace

int CollateNoCase(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = DefaultCollator().compare(
      a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), status);
  // Only an internal failure (memory) gets here; an arbitrary answer would corrupt ordered maps.
  if (U_FAILURE(status))
    throw TextServiceError(TextServiceError::Kind::System, status, u_errorName(status));
  return (result > 0) - (result < 0);
}

std::string CollationKeyNoCase(std::u16string_view text) {
  const icu::UnicodeString unicode(false, text.data(), static_cast<int32_t>(text.size()));
  // A first guess of the key's size; ICU counts in 32 bits, so the guess and its answer do too.
  std::string key(std::min<std::size_t>(INT32_MAX, std::max<std::size_t>(32, text.size() * 4)),
                  '\0');
  for (;;) {
    const int32_t needed = DefaultCollator().getSortKey(
        unicode, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (needed <= 0)
      throw TextServiceError(TextServiceError::Kind::System, U_INTERNAL_PROGRAM_ERROR,
                             "no sort key");
    if (static_cast<std::size_t>(needed) <= key.size()) {
      key.resize(static_cast<std::size_t>(needed));
      return key;
    }
    key.resize(static_cast<std::size_t>(needed));
  }
}

std::u16string DecodeNarrow(std::string_view text, NarrowCharset charset) {
  Converter converter = OpenConverter(charset);
  const int32_t length = static_cast<int32_t>(text.size());
  return MeasureAndConvert<std::u16string>([&](UChar* out, int32_t room, UErrorCode* status) {
    ucnv_resetToUnicode(converter.get());
    return ucnv_toUChars(converter.get(), out, room, text.data(), length, status);
  });
}

std::string EncodeNarrow(std::u16string_view text, NarrowCharset charset) {
  Converter converter = OpenConverter(charset);
  const int32_t length = static_cast<int32_t>(text.size());
  return MeasureAndConvert<std::string>([&](char* out, int32_t room, UErrorCode* status) {
    ucnv_resetFromUnicode(converter.get());
    return ucnv_fromUChars(converter.get(), out, room, text.data(), length, status);
  });
}

}  // namespace zol::platform
