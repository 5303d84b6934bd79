/*
 * Reads a leading number by skipping blanks, taking a sign and then gathering digits, and turns
 * numbers back into text; the 32-bit reader clamps the 64-bit reader's result.
 */
#include "support/decimal_text.h"

#include <algorithm>
#include <limits>
#include <string>

namespace zol::support {

std::optional<int64_t> LeadingDecimal(std::u16string_view text) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t' || text[pos] == u'\n' ||
                               text[pos] == u'\r' || text[pos] == u'\v' || text[pos] == u'\f')) {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
    negative = text[pos] == u'-';
    ++pos;
  }
  const size_t firstDigit = pos;
  // Accumulated as a negative number so that the 64-bit minimum fits.
  int64_t value = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  bool saturated = false;
  for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) {
    const int digit = text[pos] - u'0';
    // Tests whether value * 10 - digit would pass the minimum before computing it. At
    // -922337203685477580 a further 8 lands exactly on the minimum, while a 9 gives the limit
    // -922337203685477579 and saturates.
    if (value < (kMin + digit) / 10) {
      saturated = true;
    } else {
      value = value * 10 - digit;
    }
  }
  if (pos == firstDigit) return std::nullopt;
  if (saturated) return negative ? kMin : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  // Without a minus sign, 9223372036854775808 also accumulates to the minimum, which has no
  // positive counterpart, so it becomes the maximum.
  return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

int32_t LeadingInt32(std::u16string_view text) {
  const int64_t value = LeadingDecimal(text).value_or(0);
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

orv::plinth::StringBase DecimalText(int64_t value) {
  const std::string digits = std::to_string(value);
  return orv::plinth::StringBase(std::u16string(digits.begin(), digits.end()));
}

}  // namespace zol::support
