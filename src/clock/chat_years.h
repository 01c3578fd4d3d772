// The years of a chat log's headers, which write only day and month.
#ifndef WFY_CLOCK_CHAT_YEARS_H_
#define WFY_CLOCK_CHAT_YEARS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "clock/calendar.h"

namespace wfy::clock {

/// The day of the year that a header's "dd/mm" names, counted in a leap
/// year (01/01 is 1, 29/02 is 60, 31/12 is 366); 0 when the text is not two
/// digits, "/" and two digits naming a day of the calendar.
int LeapYearDay(std::string_view dd_mm);

/// The day a "dd/mm" names in `year`; nothing when it names no day then (a
/// 29/02 outside a leap year) or is no such text.
std::optional<Day> DayIn(int year, std::string_view dd_mm);
/// The same for a day of the year as LeapYearDay counts it.
std::optional<Day> DayIn(int year, int leap_year_day);

/// The years of a chat log's headers, in log order, from their days of the
/// year (LeapYearDay; 0 for a header without a date, which gets year 0).
/// The mailer writes a log as chats happen, so its order tells the years:
/// the last dated header takes the latest year that puts it at most two days
/// after `reference` (the day of the log's last change, or today); going up
/// the log, a header dated later in the year than the dated header below it
/// by more than 7 days belongs to the year before, a smaller step back is a
/// clock set back within the year; a 29/02 that falls in a year without one
/// belongs to the leap year before.
std::vector<std::uint16_t> HeaderYears(std::span<const std::uint16_t> days, Day reference);

}  // namespace wfy::clock

#endif  // WFY_CLOCK_CHAT_YEARS_H_
