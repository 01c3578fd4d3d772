// The date argument and the clock texts.
#ifndef WFY_CLOCK_DATE_TEXT_H_
#define WFY_CLOCK_DATE_TEXT_H_

#include "platform/clock.h"
#include "text/short_text.h"

namespace wfy::clock {

// The texts of one moment take one clock reading, handed in as `now`, so
// that its date, time and year always agree, also around midnight.

/// DateText of a run that posts every day not yet posted (the argument "new").
inline constexpr const char* kCatchUpText = "new";

/// Replaces the date argument by its DateText form: "i" for "i" or "I",
/// kCatchUpText for "new" in any letter case, dd/mm for "0" (the day of
/// `now`) and "-1" (the day before), the argument unchanged when it passes
/// the shape test (a "/" third, numbers before and after it), else empty.
void ParseDateArgument(ShortText& text, const platform::DateTime& now);

/// The time of `now` as hh:mm:ss.
ShortText TimeText(const platform::DateTime& now);

}  // namespace wfy::clock

#endif  // WFY_CLOCK_DATE_TEXT_H_
