#include "easyplugin/date_pattern.h"

#include <cstdint>

namespace EasyPlugin {
namespace {

// Appends `number` in decimal, its digits padded on the left with "0" so that sign and digits
// fill at least `width` characters.
void AppendPadded(std::string& out, int64_t number, size_t width) {
  const bool negative = number < 0;
  const std::string digits = std::to_string(negative ? -number : number);
  // The sign counts towards the width: -5 in width 4 becomes "-005".
  const size_t used = digits.size() + (negative ? 1 : 0);
  if (negative) out += '-';
  if (used < width) out.append(width - used, '0');
  out += digits;
}

}  // namespace

DatePattern::DatePattern(std::string_view pattern) {
  for (size_t start = 0; start < pattern.size();) {
    // A run has at least one character, so Format may call front() on it; "dd.mm" gives "dd", "."
    // and "mm".
    size_t end = start + 1;
    while (end < pattern.size() && pattern[end] == pattern[start]) ++end;
    runs_.emplace_back(pattern.substr(start, end - start));
    start = end;
  }
}

std::string DatePattern::Format(const std::tm& value) const {
  const bool hasDate =
      !(value.tm_year == -1900 && value.tm_mon == 0 && (value.tm_mday == 0 || value.tm_mday == 1));
  std::string out;
  std::string pendingSeparator;
  for (const std::string& run : runs_) {
    int64_t number = 0;
    switch (run.front()) {
      case 'd':
        number = value.tm_mday;
        break;
      case 'm':
        number = int64_t{value.tm_mon} + 1;
        break;
      case 'y':
        number = int64_t{value.tm_year} + 1900;
        break;
      case 'h':
        number = value.tm_hour;
        break;
      case 'n':
        number = value.tm_min;
        break;
      case 's':
        number = value.tm_sec;
        break;
      default:
        pendingSeparator += run;
        continue;
    }
    const bool isDateField = run.front() == 'd' || run.front() == 'm' || run.front() == 'y';
    if (isDateField && !hasDate) {
      pendingSeparator.clear();
      continue;
    }
    if (!out.empty()) out += pendingSeparator;
    AppendPadded(out, number, run.size());
    pendingSeparator.clear();
  }
  return out;
}

}  // namespace EasyPlugin
