// Formatting a broken-down time by a small date pattern.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace EasyPlugin {

// A pattern such as "dd.mm.yyyy hh:nn:ss", split into runs of equal characters. The runs of "d"
// (day of month), "m" (month 1 to 12), "y" (year), "h" (hour), "n" (minute) and "s" (second) are
// fields, written in decimal and padded on the left with "0" to the length of the run; every other
// run is a separator, written only between two fields. A value whose year is 0, month January and
// day 0 or 1 is a time of day only: its date fields (and the separators before them) are left out.
class DatePattern {
 public:
  explicit DatePattern(std::string_view pattern);
  // The value as text by the pattern.
  std::string Format(const std::tm& value) const;

 private:
  std::vector<std::string> runs_;
};

}  // namespace EasyPlugin
