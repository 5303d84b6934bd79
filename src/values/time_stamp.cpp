#include "values/time_stamp.h"

namespace DataCache {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Seconds from the start of a year 0 counted as a common year to 1904-01-01 (695420 days).
constexpr int64_t kOriginShift = 60084288000;
// Seconds of 400 Gregorian years (146097 days).
constexpr int64_t kSecondsPer400Years = 12622780800;

// Year 0 is counted as a common year: the origin shift above relies on it.
bool IsLeapYear(int64_t year) noexcept {
  return year != 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int64_t SecondsOfYear(int64_t year) noexcept {
  return (IsLeapYear(year) ? 366 : 365) * kSecondsPerDay;
}

constexpr int16_t kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

}  // namespace

TimeStampDa TimeStampDa::FromSeconds(int64_t seconds) noexcept { return TimeStampDa(0, seconds); }

CalendarFields TimeStampDa::ToCalendar() const noexcept {
  // Whole seconds this close to the top of the range do not occur; adding the shift in unsigned
  // arithmetic keeps them well defined (they wrap) instead of overflowing.
  int64_t s =
      static_cast<int64_t>(static_cast<uint64_t>(seconds) + static_cast<uint64_t>(kOriginShift));
  int64_t year = 0;
  const int64_t cycles = s / kSecondsPer400Years;
  const int64_t rest = s - cycles * kSecondsPer400Years;
  if (s >= 0) {
    if (cycles != 0) {
      year = 400 * cycles;
      s = rest + kSecondsPerDay;  // the cycle starts on day 1 of a leap year 400*q, not day 0
    }
    while (s > 0 && s >= SecondsOfYear(year)) {
      s -= SecondsOfYear(year);
      ++year;
    }
  } else {
    if (cycles != 0) {
      year = 400 * cycles;
      s = rest;
    }
    while (s < 0) {
      --year;
      s += SecondsOfYear(year);
    }
  }

  const int64_t dayOfYear = s / kSecondsPerDay;
  const int64_t secondOfDay = s - dayOfYear * kSecondsPerDay;
  const int16_t* daysBefore = kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0];
  int month = 12;
  while (month > 1 && daysBefore[month - 1] > dayOfYear) --month;

  CalendarFields fields{};
  fields.year = static_cast<int16_t>(year);
  fields.month = static_cast<int16_t>(month);
  fields.day = static_cast<int16_t>(dayOfYear - daysBefore[month - 1] + 1);
  fields.hour = static_cast<int16_t>(secondOfDay / 3600);
  fields.minute = static_cast<int16_t>(secondOfDay % 3600 / 60);
  fields.second = static_cast<int16_t>(secondOfDay % 60);
  return fields;
}

std::tm TimeStampDa::ToTm() const noexcept {
  const CalendarFields fields = ToCalendar();
  std::tm result{};
  result.tm_sec = fields.second;
  result.tm_min = fields.minute;
  result.tm_hour = fields.hour;
  result.tm_mday = fields.day;
  result.tm_mon = fields.month - 1;
  result.tm_year = fields.year - 1900;
  return result;
}

}  // namespace DataCache
