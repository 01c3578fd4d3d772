#include "clock/calendar.h"

#include <cstdio>

namespace wfy::clock {
namespace {

unsigned Unsigned(std::chrono::day d) { return static_cast<unsigned>(d); }
unsigned Unsigned(std::chrono::month m) { return static_cast<unsigned>(m); }

}  // namespace

Day DayOf(const platform::DateTime& now) {
  return Day{std::chrono::year{now.year}, std::chrono::month{static_cast<unsigned>(now.month)},
             std::chrono::day{static_cast<unsigned>(now.day)}};
}

Day DaysAfter(Day day, int count) { return Day{std::chrono::sys_days{day} + std::chrono::days{count}}; }

int DaysFrom(Day from, Day to) {
  return static_cast<int>((std::chrono::sys_days{to} - std::chrono::sys_days{from}).count());
}

ShortText DayMonthText(Day day) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u/%02u", Unsigned(day.day()), Unsigned(day.month()));
  return ShortText(text);
}

ShortText DayText(Day day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d", Unsigned(day.day()), Unsigned(day.month()),
                static_cast<int>(day.year()));
  return ShortText(text);
}

std::string IsoDayText(Day day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), Unsigned(day.month()),
                Unsigned(day.day()));
  return text;
}

std::optional<Day> ParseIsoDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [text](std::size_t from, std::size_t length, int* value) {
    *value = 0;
    for (std::size_t i = from; i < from + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      *value = *value * 10 + (text[i] - '0');
    }
    return true;
  };
  int year, month, day;
  if (!number(0, 4, &year) || !number(5, 2, &month) || !number(8, 2, &day) || year < 1000) return std::nullopt;
  Day parsed{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
             std::chrono::day{static_cast<unsigned>(day)}};
  if (!parsed.ok()) return std::nullopt;
  return parsed;
}

}  // namespace wfy::clock
