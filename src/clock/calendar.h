// Days of the real calendar, for catching up on days not yet posted.
#ifndef WFY_CLOCK_CALENDAR_H_
#define WFY_CLOCK_CALENDAR_H_

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "text/short_text.h"

namespace wfy::clock {

/// A day of the Gregorian calendar (leap years as the calendar has them).
using Day = std::chrono::year_month_day;

/// The day of a clock reading.
Day DayOf(const platform::DateTime& now);
/// The day `count` days after `day` (before it for a negative count).
Day DaysAfter(Day day, int count);
/// How many days `to` lies after `from` (negative when before).
int DaysFrom(Day from, Day to);

/// "dd/mm", as the chat log's headers write a day.
ShortText DayMonthText(Day day);
/// "dd/mm/yyyy", the day with its year, for the screen and the log.
ShortText DayText(Day day);
/// "yyyy-mm-dd", for files that people and programs read.
std::string IsoDayText(Day day);
/// The day of a "yyyy-mm-dd" text (years 1000 to 9999); nothing when the
/// text is anything else or no day of the calendar (30 February).
std::optional<Day> ParseIsoDay(std::string_view text);

}  // namespace wfy::clock

#endif  // WFY_CLOCK_CALENDAR_H_
