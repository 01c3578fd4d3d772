/*
 * Runs the date argument and the clock text through tables of fixed moments, so no result depends
 * on the day of the run. An empty expected result means that the argument was refused.
 */
#include "clock/date_text.h"

#include <gtest/gtest.h>

namespace wfy::clock {
namespace {

// The "-1" cases cross month, year and leap-day borders: 1 March 2100 goes back to 28/02, as 2100
// is divisible by 100 but not by 400, while 2000 gives 29/02. The shape cases pin down that only
// the form is tested: "31/13" passes, and so does " 5/ 3", while "5 /03" fails because a blank
// after the digit is no part of a number. "05/" is long enough for the "/" test but has an empty
// second field.
TEST(ParseDateArgument, TodayYesterdayAndTheShapeTest) {
  const struct {
    const char* name;
    // Only the date is filled in, since the argument is worked out from the day alone.
    platform::DateTime today;
    const char* argument;
    const char* result;  // "" = rejected
  } kCases[] = {
      {"i", {2026, 6, 15}, "i", "i"},
      {"I", {2026, 6, 15}, "I", "i"},
      {"ii", {2026, 6, 15}, "ii", ""},
      {"blank before i", {2026, 6, 15}, " i", ""},
      {"blank after i", {2026, 6, 15}, "i ", ""},
      {"new", {2026, 6, 15}, "new", "new"},
      {"NEW", {2026, 6, 15}, "NEW", "new"},
      {"New", {2026, 6, 15}, "New", "new"},
      {"news", {2026, 6, 15}, "news", ""},
      {"blank before new", {2026, 6, 15}, " new", ""},
      {"today", {2026, 3, 5}, "0", "05/03"},
      {"yesterday mid-month", {2026, 6, 15}, "-1", "14/06"},
      {"yesterday keeps the zero", {2026, 10, 10}, "-1", "09/10"},
      {"1 January", {2027, 1, 1}, "-1", "31/12"},
      {"1 May", {2026, 5, 1}, "-1", "30/04"},
      {"1 August", {2026, 8, 1}, "-1", "31/07"},
      {"1 December", {2026, 12, 1}, "-1", "30/11"},
      {"1 March, leap year", {2028, 3, 1}, "-1", "29/02"},
      {"1 March, common year", {2026, 3, 1}, "-1", "28/02"},
      {"1 March, century without leap", {2100, 3, 1}, "-1", "28/02"},
      {"1 March, 400-year leap", {2000, 3, 1}, "-1", "29/02"},
      {"00 is not today", {2026, 6, 15}, "00", ""},
      {"+0 is not today", {2026, 6, 15}, "+0", ""},
      {"-01 is not yesterday", {2026, 6, 15}, "-01", ""},
      {"dd/mm", {2026, 6, 15}, "05/03", "05/03"},
      {"no range test", {2026, 6, 15}, "31/13", "31/13"},
      {"zeros", {2026, 6, 15}, "00/00", "00/00"},
      {"long argument kept whole", {2026, 6, 15}, "05/03/1999", "05/03/1999"},
      {"one month digit", {2026, 6, 15}, "05/3", "05/3"},
      {"no second field", {2026, 6, 15}, "05/", ""},
      {"one day digit", {2026, 6, 15}, "5/03", ""},
      {"dash", {2026, 6, 15}, "05-03", ""},
      {"dot", {2026, 6, 15}, "05.03", ""},
      {"two characters", {2026, 6, 15}, "12", ""},
      {"empty", {2026, 6, 15}, "", ""},
      {"letters", {2026, 6, 15}, "ab/cd", ""},
      {"blank after digit", {2026, 6, 15}, "5 /03", ""},
      {"blanks before digits", {2026, 6, 15}, " 5/ 3", " 5/ 3"},
      {"signs", {2026, 6, 15}, "+5/-3", "+5/-3"},
      {"hex", {2026, 6, 15}, "$A/$C", "$A/$C"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The argument is rewritten in place, so each case needs its own copy.
    ShortText text(c.argument);
    ParseDateArgument(text, c.today);
    EXPECT_EQ(ShortText(c.result), text);
  }
}

// Single digits, all zeros and the last second of a day show that each field is padded on its own.
TEST(TimeText, TwoDigitsEach) {
  const struct {
    int hour, minute, second;
    const char* text;
  } kCases[] = {{9, 5, 7, "09:05:07"}, {0, 0, 0, "00:00:00"}, {23, 59, 59, "23:59:59"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShortText(c.text), TimeText({2026, 1, 1, c.hour, c.minute, c.second}));
  }
}

}  // namespace
}  // namespace wfy::clock
