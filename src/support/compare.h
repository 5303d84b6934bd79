// Text comparison: the case-insensitive order used for every name, and the exact order.
#pragma once

#include <string>
#include <string_view>

#include "support/string_base.h"

namespace orv::plinth {

// Case-insensitive comparison by collation in the user's default locale, case differences
// ignored: -1, 0 or 1. On POSIX systems the locale is taken from the environment and one ICU
// collator, opened on first use (thread-safe), serves the whole process; on Windows the system's
// locale comparison does the work. Throws exception::OutOfRange for a text beyond 2^31 - 1 units,
// exception::InvalidLocale when no collator can be opened and osdep::OSException when the
// system's comparison fails.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

// A key of a text that is not empty under CompareNoCase: NoCaseKey(a) == NoCaseKey(b) exactly
// when CompareNoCase(a, b) == 0 (the collation's sort key). Throws as CompareNoCase does, and
// osdep exceptions for an empty text on systems whose sort keys refuse one.
std::string NoCaseKey(std::u16string_view text);

// True when CompareNoCase(a, b) == 0.
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  return CompareNoCase(a, b) == 0;
}

// Code unit by code unit; at the first difference the smaller unit is less, otherwise the shorter
// text is less: -1, 0 or 1.
int CompareCase(std::u16string_view a, std::u16string_view b) noexcept;

// Case-insensitive "less" for ordered containers keyed by StringBase (or u16string_view); it is
// transparent, so lookups may pass a u16string_view without building a StringBase.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const {
    return CompareNoCase(a, b) < 0;
  }
  bool operator()(const StringBase& a, const StringBase& b) const {
    return CompareNoCase(a.view(), b.view()) < 0;
  }
  bool operator()(const StringBase& a, std::u16string_view b) const {
    return CompareNoCase(a.view(), b) < 0;
  }
  bool operator()(std::u16string_view a, const StringBase& b) const {
    return CompareNoCase(a, b.view()) < 0;
  }
};

}  // namespace orv::plinth
