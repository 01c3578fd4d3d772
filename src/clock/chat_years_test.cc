/*
 * Checks how "dd/mm" header texts become days of the year, calendar days and, over a whole log,
 * years. The first two tests take the conversions one text at a time. The last one feeds lists of
 * dates through YearsOf, which joins LeapYearDay to HeaderYears, so its cases can be read as a log
 * from top to bottom.
 */
#include "clock/chat_years.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wfy::clock {
namespace {

Day LogDay(int year, unsigned month, unsigned day) {
  return Day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}

TEST(LeapYearDay, CountsInALeapYearAndRejectsWhatIsNoDay) {
  const struct {
    const char* text;
    int day;
  } kCases[] = {
      {"01/01", 1},  {"31/01", 31}, {"29/02", 60}, {"01/03", 61}, {"14/06", 166}, {"31/12", 366},
      {"30/02", 0},  {"31/04", 0},  {"00/01", 0},  {"01/00", 0},  {"01/13", 0},   {"32/01", 0},
      {"1/01", 0},   {"14/6", 0},   {"14/06 ", 0}, {"14-06", 0},  {"ab/cd", 0},   {"", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.day, LeapYearDay(c.text));
  }
}

TEST(DayIn, ALeapDayOnlyInALeapYear) {
  EXPECT_EQ(LogDay(2028, 2, 29), DayIn(2028, "29/02"));
  EXPECT_EQ(std::nullopt, DayIn(2027, "29/02"));
  EXPECT_EQ(LogDay(2027, 6, 14), DayIn(2027, "14/06"));
  EXPECT_EQ(std::nullopt, DayIn(2027, "14/6"));
  // The dates lie on both sides of the leap day, where the two overloads could drift apart. 01/03
  // is 61 in the leap-year count even for 2027, where it is the 60th day, and 29/02 must give
  // nothing there by either way.
  for (const char* text : {"01/01", "31/01", "01/02", "29/02", "01/03", "14/06", "31/12"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DayIn(2028, text), DayIn(2028, LeapYearDay(text)));
    EXPECT_EQ(DayIn(2027, text), DayIn(2027, LeapYearDay(text)));
  }
  // 0 is what LeapYearDay gives for an unreadable text and 367 is one past 31/12, so both ends of
  // the range are refused.
  EXPECT_EQ(std::nullopt, DayIn(2028, 0));
  EXPECT_EQ(std::nullopt, DayIn(2028, 367));
}

// The years of headers dated `dates` (in log order), read against `reference`.
std::vector<std::uint16_t> YearsOf(const std::vector<std::string>& dates, Day reference) {
  std::vector<std::uint16_t> days;
  // A text that names no day is pushed as 0 and not dropped, so each year in the result still
  // lines up with its date. The cast loses nothing, as the largest count is 366.
  for (const std::string& date : dates) days.push_back(static_cast<std::uint16_t>(LeapYearDay(date)));
  return HeaderYears(days, reference);
}

// The years are easiest to follow from the bottom up. In "three years of one day" the last 14/06
// (166) is 2026; 20/12 (355) above it is 189 days later in the year, so it falls in 2025, as does
// the 14/06 above that; the next 20/12 steps back again to 2024. The limit of the clock rule lies
// between 20/06 over 13/06 (172 - 165 = 7, same year) and 21/06 over 13/06 (8, the year before).
TEST(HeaderYears, TheLogsOrderTellsTheYears) {
  const struct {
    const char* name;
    std::vector<std::string> dates;
    Day reference;
    std::vector<std::uint16_t> years;
  } kCases[] = {
      {"the last chat on the reference day", {"13/06", "14/06"}, LogDay(2026, 6, 14), {2026, 2026}},
      {"two days after the reference is this year", {"16/06"}, LogDay(2026, 6, 14), {2026}},
      {"three days after it is last year's", {"17/06"}, LogDay(2026, 6, 14), {2025}},
      {"over New Year", {"30/12", "31/12", "01/01", "02/01"}, LogDay(2027, 1, 2), {2026, 2026, 2027, 2027}},
      {"ahead over New Year", {"31/12"}, LogDay(2026, 12, 30), {2026}},
      {"the reference two days before New Year", {"01/01"}, LogDay(2026, 12, 30), {2027}},
      {"a leap day", {"28/02", "29/02", "01/03"}, LogDay(2028, 3, 1), {2028, 2028, 2028}},
      {"a leap day in a common year is the leap year's", {"29/02"}, LogDay(2027, 3, 1), {2024}},
      {"and so is what is above it", {"28/02", "29/02"}, LogDay(2027, 3, 1), {2024, 2024}},
      {"a leap day right after the reference", {"29/02"}, LogDay(2028, 2, 27), {2028}},
      {"a leap day three days after it", {"29/02"}, LogDay(2028, 2, 26), {2024}},
      {"three years of one day",
       {"14/06", "20/12", "14/06", "20/12", "14/06"},
       LogDay(2026, 6, 15),
       {2024, 2024, 2025, 2025, 2026}},
      {"a clock set back a day", {"15/06", "14/06", "16/06"}, LogDay(2026, 6, 16), {2026, 2026, 2026}},
      {"a step back of seven days is the clock", {"20/06", "13/06"}, LogDay(2026, 6, 13), {2026, 2026}},
      {"of eight days a new year", {"21/06", "13/06"}, LogDay(2026, 6, 13), {2025, 2026}},
      {"a log idle for eleven months", {"13/07", "14/07"}, LogDay(2025, 7, 14), {2025, 2025}},
      {"headers without a date are passed over",
       {"31/12", "xx/yy", "01/01", "99/99"},
       LogDay(2027, 1, 1),
       {2026, 0, 2027, 0}},
      {"no header", {}, LogDay(2026, 6, 14), {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.years, YearsOf(c.dates, c.reference));
  }
}

}  // namespace
}  // namespace wfy::clock
