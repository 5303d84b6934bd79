#include "names.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <zolhost/strings.h>

#include <memory>
#include <stdexcept>

#include "refusal.h"

namespace zolcfg {

namespace {

std::unique_ptr<icu::Collator> OpenCollator(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator) throw std::runtime_error("no collation for comparing names");
  collator->setStrength(icu::Collator::SECONDARY);
  return collator;
}

bool IgnoresCase(const icu::Collator& collator) {
  UErrorCode status = U_ZERO_ERROR;
  return collator.compare(u"a", 1, u"A", 1, status) == UCOL_EQUAL && U_SUCCESS(status);
}

const icu::Collator& NameCollator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    std::unique_ptr<icu::Collator> opened = OpenCollator(icu::Locale::getDefault());
    if (!IgnoresCase(*opened)) opened = OpenCollator(icu::Locale::getRoot());
    return opened;
  }();
  return *collator;
}

}  // namespace

std::u16string Wide(std::string_view text, std::string_view what) {
  std::optional<std::u16string> wide = zolhost::FromUtf8(text);
  if (!wide) throw UsageError(std::string(what) + " is not UTF-8 text");
  return std::move(*wide);
}

std::string Narrow(std::u16string_view text) { return zolhost::ToUtf8(text); }

std::string Quoted(std::u16string_view text) {
  std::string shown = "\"";
  for (const char c : Narrow(text)) {
    // A name with a line break is shown on one line, as the message is.
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = NameCollator().compare(
      a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), status);
  if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  return result == UCOL_LESS ? -1 : result == UCOL_EQUAL ? 0 : 1;
}

bool HasLineBreak(std::u16string_view text) noexcept {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

}  // namespace zolcfg
