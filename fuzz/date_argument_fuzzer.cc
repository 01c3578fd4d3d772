// The date argument and the clock texts, under any clock reading.
//
// Input: year, month, day, hour, minute, second (one byte each, folded into
// a valid clock reading), two bytes for IntText, then the argument's bytes.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "clock/date_text.h"
#include "fuzz_input.h"
#include "text/number_text.h"

namespace {

using wfy::ShortText;
using wfy::fuzz::Expect;

// Works from chrono's own day and month, apart from ParseDateArgument, so the result it is
// compared with does not feed the expectation. Five characters and the NUL fit the 8 bytes.
ShortText DayMonth(const std::chrono::year_month_day& date) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u/%02u", static_cast<unsigned>(date.day()),
                static_cast<unsigned>(date.month()));
  return ShortText(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wfy::fuzz::FuzzInput in(data, size);
  using namespace std::chrono;
  // Gives years 1980 to 2235, so the input reaches leap years as well as 2100, which is not one.
  int year_number = 1980 + in.TakeByte();
  unsigned month_number = 1 + in.TakeByte() % 12;
  year_month_day_last last_day{year{year_number} / month{month_number} / std::chrono::last};
  // Taking the remainder by the month's real length keeps the day valid: byte 29 gives day 2 in a
  // 28-day February and day 1 in a 29-day one.
  unsigned day_number = 1 + in.TakeByte() % static_cast<unsigned>(last_day.day());
  wfy::platform::DateTime now{year_number, static_cast<int>(month_number), static_cast<int>(day_number),
                              in.TakeByte() % 24, in.TakeByte() % 60, in.TakeByte() % 60};
  std::uint16_t number = static_cast<std::uint16_t>(in.TakeByte() | (in.TakeByte() << 8));
  ShortText argument(in.Rest());

  // ParseDateArgument rewrites its text in place, so `argument` keeps the original for the
  // comparisons below.
  ShortText text = argument;
  wfy::clock::ParseDateArgument(text, now);
  year_month_day today{year{year_number}, month{month_number}, day{day_number}};
  if (argument == "i" || argument == "I") {
    Expect(text == "i", "the mode letter in either case");
  } else if (argument.size() == 3 && (argument[0] | 0x20) == 'n' && (argument[1] | 0x20) == 'e' &&
             (argument[2] | 0x20) == 'w') {
    Expect(text == "new", "new in any letter case");
  } else if (argument == "0") {
    Expect(text == DayMonth(today), "0 is today");
  } else if (argument == "-1") {
    // The subtraction goes through sys_days because a year_month_day cannot step by days itself;
    // 01/03 in a leap year then gives 29/02, and 01/01 gives 31/12.
    Expect(text == DayMonth(year_month_day{sys_days{today} - days{1}}), "-1 is yesterday");
  } else if (!text.empty()) {
    // An argument that comes back empty reaches no check. The size is tested before the slash at
    // index 2 is read, as a shorter argument has no such index.
    Expect(text == argument && argument.size() >= 3 && argument[2] == '/', "an accepted dd/mm stays as given");
  }

  ShortText time = wfy::clock::TimeText(now);
  char expected_time[16];
  std::snprintf(expected_time, sizeof expected_time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  Expect(time == expected_time, "hh:mm:ss");
  Expect(wfy::text::IntText(number) == std::to_string(number), "decimal text of a 16-bit number");
  return 0;
}
