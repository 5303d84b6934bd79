// Time stamps (DT_DATE elements) and their breakdown into calendar fields.
#pragma once

#include <cstdint>
#include <ctime>

#include <zol/values.h>

namespace DataCache {

// A time of day and date in the proleptic Gregorian calendar, each field a signed 16-bit number.
struct CalendarFields {
  int16_t year;
  int16_t month;   // 1 to 12
  int16_t day;     // 1 to 31
  int16_t hour;    // 0 to 23
  int16_t minute;  // 0 to 59
  int16_t second;  // 0 to 59
};

// Seconds since 1904-01-01 00:00:00 as signed 128-bit fixed point (64 fractional bits), laid out
// exactly as the DT_DATE element zol::TimeStamp so that a host's element can be used in place.
// No time zone is ever applied: the seconds are taken and shown as they are.
class TimeStampDa : public zol::TimeStamp {
 public:
  // The smallest time stamp (whole seconds -2^63, fraction 0); it stands for "no time set".
  TimeStampDa() noexcept : zol::TimeStamp{0, INT64_MIN} {}
  // Whole seconds `seconds` after 1904-01-01 00:00:00, fraction 0.
  static TimeStampDa FromSeconds(int64_t seconds) noexcept;

  int64_t WholeSeconds() const noexcept { return seconds; }
  uint64_t Fraction() const noexcept { return fraction; }

  // Date and time of day that lie WholeSeconds() after 1904-01-01 00:00:00 (the fraction, always
  // non-negative, never moves it). Exact civil calendar for the years 1 to 9999; outside them the
  // year is reduced to 16 bits and the fields are not meaningful, but the call is always safe.
  CalendarFields ToCalendar() const noexcept;
  // ToCalendar() as a tm record: tm_year = year - 1900, tm_mon = month - 1, tm_mday = day, the
  // time fields as they are, tm_wday = tm_yday = tm_isdst = 0 (and any other fields zero).
  std::tm ToTm() const noexcept;

  // The host's element seen as a TimeStampDa (same layout, no copy).
  static TimeStampDa& FromHost(zol::TimeStamp& element) noexcept {
    return static_cast<TimeStampDa&>(element);
  }
  static const TimeStampDa& FromHost(const zol::TimeStamp& element) noexcept {
    return static_cast<const TimeStampDa&>(element);
  }

 private:
  TimeStampDa(uint64_t fractionUnits, int64_t wholeSeconds) noexcept
      : zol::TimeStamp{fractionUnits, wholeSeconds} {}
};

static_assert(sizeof(TimeStampDa) == sizeof(zol::TimeStamp),
              "TimeStampDa keeps the element layout");

}  // namespace DataCache
