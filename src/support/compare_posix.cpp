// CompareNoCase by ICU collation.
#include "support/compare.h"

#include <algorithm>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include "support/exceptions.h"
#include "support/numeric_cast.h"

namespace orv::plinth {

namespace {

std::unique_ptr<icu::Collator> OpenCollator(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator) throw exception::InvalidLocale();
  collator->setStrength(icu::Collator::SECONDARY);
  return collator;
}

bool IgnoresCase(const icu::Collator& collator) {
  UErrorCode status = U_ZERO_ERROR;
  return collator.compare(u"a", 1, u"A", 1, status) == UCOL_EQUAL && U_SUCCESS(status);
}

// The process's one collator: default locale, secondary strength (accents count, case does not).
// An environment without a locale (C/POSIX) maps to a locale whose collation orders by code
// point, which tells case apart at every strength; the root collation stands in for it, so that
// names still compare without case. Opened on first use and closed when the library is unloaded,
// so that a host that loads and unloads the driver leaks nothing. Comparing through a const
// collator is safe from several threads.
const icu::Collator& DefaultCollator() {
  static const std::unique_ptr<const icu::Collator> collator = [] {
    std::unique_ptr<icu::Collator> opened = OpenCollator(icu::Locale::getDefault());
    if (!IgnoresCase(*opened)) opened = OpenCollator(icu::Locale::getRoot());
    return std::unique_ptr<const icu::Collator>(std::move(opened));
  }();
  return *collator;
}

}  // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const int32_t lengthA = NumericCast<int32_t>(a.size());
  const int32_t lengthB = NumericCast<int32_t>(b.size());
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = DefaultCollator().compare(a.data(), lengthA, b.data(), lengthB, status);
  // Only an internal failure (memory) gets here; an arbitrary answer would corrupt ordered maps.
  if (U_FAILURE(status)) throw osdep::OSException(status, u_errorName(status));
  return (result > 0) - (result < 0);
}

std::string NoCaseKey(std::u16string_view text) {
  const icu::UnicodeString unicode(false, text.data(), NumericCast<int32_t>(text.size()));
  std::string key(std::max<std::size_t>(32, text.size() * 4), '\0');
  for (;;) {
    const int32_t needed = DefaultCollator().getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()),
                                                        NumericCast<int32_t>(key.size()));
    if (needed <= 0) throw osdep::OSException(U_INTERNAL_PROGRAM_ERROR, "no sort key");
    if (static_cast<std::size_t>(needed) <= key.size()) {
      key.resize(static_cast<std::size_t>(needed));
      return key;
    }
    key.resize(static_cast<std::size_t>(needed));
  }
}

}  // namespace orv::plinth
