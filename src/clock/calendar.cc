/*
 * Converts between clock readings, calendar days and their text forms. Day arithmetic goes through
 * chrono's serial day count, which settles month ends and leap days. The writers format whatever
 * day they are given, while ParseIsoDay checks the shape, the digits and the calendar before it
 * returns a day. It reads back what IsoDayText writes for valid days of years 1000 to 9999.
 */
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

// As a serial count, 2028-02-28 plus 1 becomes 2028-02-29 when converted back.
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

// Written by hand: a ledger of many chats writes thousands of these.
std::string IsoDayText(Day day) {
  std::string text = "0000-00-00";
  // The digits of `value` in text[from, from + count).
  const auto digits = [&text](unsigned value, std::size_t from, std::size_t count) {
    // Fills from the right and always writes `count` digits, so month 3 becomes "03" and a value
    // that is too long loses its leading digits.
    for (std::size_t at = from + count; at > from; value /= 10) text[--at] = static_cast<char>('0' + value % 10);
  };
  digits(static_cast<unsigned>(static_cast<int>(day.year())), 0, 4);
  digits(Unsigned(day.month()), 5, 2);
  digits(Unsigned(day.day()), 8, 2);
  return text;
}

std::optional<Day> ParseIsoDay(std::string_view text) {
  // The exact length comes first, since the fixed indexes here and in `number` rely on ten
  // characters.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [text](std::size_t from, std::size_t length, int* value) {
    *value = 0;
    // Digits only: a sign or blank ends the parse, so "+026" is no year.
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
  // Catches fields that are numbers but no date, such as month 13, day 0 or 30 February.
  if (!parsed.ok()) return std::nullopt;
  return parsed;
}

}  // namespace wfy::clock
