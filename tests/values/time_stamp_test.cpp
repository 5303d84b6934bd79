// Time stamps: the smallest value, and the calendar breakdown checked against a day-by-day walk
// through the civil calendar.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "values/time_stamp.h"

namespace DataCache {
// Found by argument lookup when a check fails.
std::ostream& operator<<(std::ostream& out, const CalendarFields& f) {
  // Numbers are printed without zero padding: 2000-03-01 00:00:00 shows as 2000-3-1 0:0:0.
  return out << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":"
             << f.second;
}
}  // namespace DataCache

using DataCache::CalendarFields;
using DataCache::TimeStampDa;

namespace {

struct Date {
  int year, month, day, hour, minute, second;
};

// EXPECT_EQ finds this by argument lookup through Date, with the computed fields on the left.
bool operator==(const CalendarFields& f, const Date& d) {
  return f.year == d.year && f.month == d.month && f.day == d.day && f.hour == d.hour &&
         f.minute == d.minute && f.second == d.second;
}

// 1900 and 2100 divide by 100 but not by 400 and are common years; 2000 and 2400 are leap years.
bool IsGregorianLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since month - 1 indexes the table unchecked.
int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsGregorianLeap(year) ? 29 : days[month - 1];
}

TEST(TimeStampTest, DefaultIsTheSmallestValue) {
  const TimeStampDa smallest;
  EXPECT_EQ(smallest.WholeSeconds(), INT64_MIN);
  EXPECT_EQ(smallest.Fraction(), 0u);
  uint32_t words[4];
  std::memcpy(words, &smallest, sizeof words);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], 0u);
  // The fraction fills the first eight bytes and the seconds the last eight. On a little-endian
  // machine the high half of INT64_MIN, 0x80000000, therefore lands in the last word.
  EXPECT_EQ(words[3], 0x80000000u);
  smallest.ToCalendar();  // meaningless fields, but a safe call

  const TimeStampDa copy = TimeStampDa::FromSeconds(12);
  TimeStampDa assigned;
  assigned = copy;
  EXPECT_EQ(std::memcmp(&assigned, &copy, sizeof copy), 0);
  EXPECT_EQ(copy.Fraction(), 0u);
}

TEST(TimeStampTest, FixedBreakdowns) {
  struct Case {
    int64_t seconds;
    Date date;
  };
  // Seconds count from 1904-01-01 00:00:00, so -1 is the last second of 1903. 2147483648 no longer
  // fits a signed 32-bit integer: it is 24855 days and 11648 seconds, and 11648 seconds are
  // 3:14:08.
  const Case cases[] = {
      {0, {1904, 1, 1, 0, 0, 0}},
      {-1, {1903, 12, 31, 23, 59, 59}},
      {3000000000, {1999, 1, 24, 5, 20, 0}},
      {2147483648, {1972, 1, 19, 3, 14, 8}},
      {-60052752000, {1, 1, 1, 0, 0, 0}},
      {-60052752001, {0, 12, 31, 23, 59, 59}},
      {3034627200, {2000, 2, 29, 0, 0, 0}},
      {3034713599, {2000, 2, 29, 23, 59, 59}},
      {3034713600, {2000, 3, 1, 0, 0, 0}},
      {-121046401, {1900, 2, 28, 23, 59, 59}},
      {-121046400, {1900, 3, 1, 0, 0, 0}},
      {6190387199, {2100, 2, 28, 23, 59, 59}},
      {6190387200, {2100, 3, 1, 0, 0, 0}},
      {15657451200, {2400, 2, 29, 12, 0, 0}},
      {3880530309, {2026, 12, 19, 13, 5, 9}},
      {255485145599, {9999, 12, 31, 23, 59, 59}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeStampDa::FromSeconds(c.seconds).ToCalendar(), c.date) << c.seconds;
  }
}

TEST(TimeStampTest, FractionNeverMovesTheBreakdown) {
  // The fraction counts upward from the whole second in units of 2^-64. Half a second before the
  // origin is therefore -1 plus one half and belongs to 23:59:59; rounding would give 1904
  // instead.
  zol::TimeStamp halfBeforeOrigin{uint64_t{1} << 63, -1};
  EXPECT_EQ(TimeStampDa::FromHost(halfBeforeOrigin).ToCalendar(), (Date{1903, 12, 31, 23, 59, 59}));
  zol::TimeStamp almostOneSecond{~uint64_t{0}, 0};
  EXPECT_EQ(TimeStampDa::FromHost(almostOneSecond).ToCalendar(), (Date{1904, 1, 1, 0, 0, 0}));
}

TEST(TimeStampTest, ToTmFields) {
  const std::tm tm = TimeStampDa::FromSeconds(3880530309).ToTm();  // 2026-12-19 13:05:09
  // std::tm counts years from 1900 and months from 0, so 2026 becomes 126 and December 11.
  EXPECT_EQ(tm.tm_year, 126);
  EXPECT_EQ(tm.tm_mon, 11);
  EXPECT_EQ(tm.tm_mday, 19);
  EXPECT_EQ(tm.tm_hour, 13);
  EXPECT_EQ(tm.tm_min, 5);
  EXPECT_EQ(tm.tm_sec, 9);
  // The weekday and the day of the year are expected as 0, not derived from the date: this day is
  // a Saturday, which std::tm would number 6.
  EXPECT_EQ(tm.tm_wday, 0);
  EXPECT_EQ(tm.tm_yday, 0);
  EXPECT_EQ(tm.tm_isdst, 0);
}

// Every day of the years 1 to 9999: its first second and the second before it, against dates
// counted one day at a time from 0001-01-01.
TEST(TimeStampTest, EveryDayBoundaryOfTheCivilCalendar) {
  int64_t daysToOrigin = 0;
  for (int year = 1; year < 1904; ++year) daysToOrigin += IsGregorianLeap(year) ? 366 : 365;
  // 695055 days lie between 0001-01-01 and the origin, which gives -60052752000, the value
  // FixedBreakdowns uses for the same date.
  int64_t seconds = -daysToOrigin * 86400;
  Date previous{0, 12, 31, 23, 59, 59};
  int failures = 0;
  // The failure limit is tested between years only, so a wrong year is still walked to its end.
  for (int year = 1; year <= 9999 && failures < 5; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        const CalendarFields first = TimeStampDa::FromSeconds(seconds).ToCalendar();
        const CalendarFields last = TimeStampDa::FromSeconds(seconds - 1).ToCalendar();
        if (!(first == Date{year, month, day, 0, 0, 0}) || !(last == previous)) {
          ADD_FAILURE() << year << "-" << month << "-" << day << ": " << first << " / " << last;
          ++failures;
        }
        previous = {year, month, day, 23, 59, 59};
        seconds += 86400;
      }
    }
  }
  // The loop leaves seconds at the start of year 10000, one second after the expected date.
  EXPECT_EQ(TimeStampDa::FromSeconds(seconds - 1).ToCalendar(), (Date{9999, 12, 31, 23, 59, 59}));
}

TEST(TimeStampTest, ExtremeSecondsAreSafe) {
  // The fields are not checked. Near the ends of int64_t an added offset could overflow, and the
  // test asks only that the calls return.
  for (const int64_t seconds : {INT64_MAX, INT64_MAX - 60084288000, INT64_MIN + 1}) {
    TimeStampDa::FromSeconds(seconds).ToCalendar();
  }
}

}  // namespace
