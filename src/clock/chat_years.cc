#include "clock/chat_years.h"

#include <array>

namespace wfy::clock {
namespace {

constexpr int kLeapDay = 60;  // 29/02
// A step back within the year longer than this is a new year.
constexpr int kMostStepBack = 7;
// The mailer's clock may run a little ahead of the log's own time stamp.
constexpr int kMostDaysAhead = 2;

constexpr std::array<int, 12> kDaysBefore = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
constexpr std::array<int, 12> kLeapMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeap(int year) { return std::chrono::year{year}.is_leap(); }

int TwoDigits(std::string_view text) {
  if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return -1;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

// The leap year before `year`, or `year` itself when it is one.
int LeapYearUpTo(int year) {
  while (!IsLeap(year) && year > 1) --year;
  return year;
}

}  // namespace

int LeapYearDay(std::string_view dd_mm) {
  if (dd_mm.size() != 5 || dd_mm[2] != '/') return 0;
  const int day = TwoDigits(dd_mm.substr(0, 2));
  const int month = TwoDigits(dd_mm.substr(3, 2));
  if (month < 1 || month > 12 || day < 1 || day > kLeapMonthDays[static_cast<std::size_t>(month - 1)]) return 0;
  return kDaysBefore[static_cast<std::size_t>(month - 1)] + day;
}

std::optional<Day> DayIn(int year, std::string_view dd_mm) {
  if (LeapYearDay(dd_mm) == 0) return std::nullopt;
  Day day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(TwoDigits(dd_mm.substr(3, 2)))},
          std::chrono::day{static_cast<unsigned>(TwoDigits(dd_mm.substr(0, 2)))}};
  if (!day.ok()) return std::nullopt;
  return day;
}

std::optional<Day> DayIn(int year, int leap_year_day) {
  if (leap_year_day < 1 || leap_year_day > 366) return std::nullopt;
  std::size_t month = 11;
  while (kDaysBefore[month] >= leap_year_day) --month;
  Day day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month + 1)},
          std::chrono::day{static_cast<unsigned>(leap_year_day - kDaysBefore[month])}};
  if (!day.ok()) return std::nullopt;
  return day;
}

std::vector<std::uint16_t> HeaderYears(std::span<const std::uint16_t> days, Day reference) {
  std::vector<std::uint16_t> years(days.size(), 0);
  const Day latest = DaysAfter(reference, kMostDaysAhead);
  const int latest_year = static_cast<int>(latest.year());
  int year = 0;
  int below = 0;  // the day of the dated header below, 0 before the last one
  for (std::size_t i = days.size(); i-- > 0;) {
    const int day = days[i];
    if (day == 0) continue;
    if (below == 0) {
      // The last dated header: the latest year that puts it at most two
      // days after the reference.
      const int latest_day = LeapYearDay(DayMonthText(latest).view());
      year = day > latest_day ? latest_year - 1 : latest_year;
    } else if (day > below + kMostStepBack && year > 1) {
      --year;  // a log of thousands of years is no log: its dates are noise
    }
    if (day == kLeapDay) year = LeapYearUpTo(year);
    years[i] = static_cast<std::uint16_t>(year);
    below = day;
  }
  return years;
}

}  // namespace wfy::clock
