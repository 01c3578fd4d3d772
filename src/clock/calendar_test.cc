/*
 * Checks the calendar functions against fixed dates, so no result depends on the current day.
 * Arithmetic and parsing run through tables of cases, and the text forms are compared one by one.
 */
#include "clock/calendar.h"

#include <gtest/gtest.h>

namespace wfy::clock {
namespace {

// Does not validate, so a mistyped date in a table would go unnoticed here.
Day D(int year, unsigned month, unsigned day) {
  return Day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}

TEST(Calendar, DaysFollowTheRealCalendar) {
  const struct {
    const char* name;
    Day from;
    int count;
    Day to;
  } kCases[] = {
      {"month end", D(2026, 6, 30), 1, D(2026, 7, 1)},
      {"back over a month end", D(2026, 7, 1), -1, D(2026, 6, 30)},
      {"New Year", D(2027, 12, 31), 1, D(2028, 1, 1)},
      {"leap day", D(2028, 2, 28), 1, D(2028, 2, 29)},
      {"after the leap day", D(2028, 2, 29), 1, D(2028, 3, 1)},
      {"no leap day in a common year", D(2026, 2, 28), 1, D(2026, 3, 1)},
      {"no leap day in 2100", D(2100, 2, 28), 1, D(2100, 3, 1)},
      {"leap day in 2000", D(2000, 3, 1), -1, D(2000, 2, 29)},
      {"a leap year back", D(2028, 6, 15), -366, D(2027, 6, 15)},
  };
  for (const auto& c : kCases) {
    // The cases share the same EXPECT lines, so the trace tells which one failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.to, DaysAfter(c.from, c.count));
    // Runs the same case backwards: the distance between the two days must give back the count,
    // sign included.
    EXPECT_EQ(c.count, DaysFrom(c.from, c.to));
  }
  // One second before midnight must still belong to the same day.
  EXPECT_EQ(D(2026, 6, 15), DayOf({2026, 6, 15, 23, 59, 59}));
}

TEST(Calendar, TextsOfADay) {
  // Day 5 and month 3 show both the zero padding and that the day comes first.
  EXPECT_EQ(ShortText("05/03"), DayMonthText(D(2028, 3, 5)));
  EXPECT_EQ(ShortText("29/02/2028"), DayText(D(2028, 2, 29)));
  EXPECT_EQ("2028-02-29", IsoDayText(D(2028, 2, 29)));
}

TEST(Calendar, ParseIsoDayTakesOnlyRealDays) {
  const struct {
    const char* text;
    std::optional<Day> day;
  } kCases[] = {
      {"2028-02-29", D(2028, 2, 29)}, {"2026-12-31", D(2026, 12, 31)}, {"2026-02-29", std::nullopt},
      {"2026-02-30", std::nullopt},   {"2026-13-01", std::nullopt},    {"2026-00-10", std::nullopt},
      {"2026-06-00", std::nullopt},   {"0999-06-01", std::nullopt},    {"2026-6-15", std::nullopt},
      {"2026-06-15 ", std::nullopt},  {"2026/06/15", std::nullopt},    {"+026-06-15", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // The refused texts fail at different steps: "2026-6-15" at the length, "2026/06/15" at the
    // dashes, "+026-06-15" at the digits, "0999-06-01" at the year limit and "2026-02-29" at the
    // calendar.
    EXPECT_EQ(c.day, ParseIsoDay(c.text));
  }
}

}  // namespace
}  // namespace wfy::clock
