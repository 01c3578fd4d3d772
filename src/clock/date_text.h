// The date argument and the clock texts.
#ifndef WFY_CLOCK_DATE_TEXT_H_
#define WFY_CLOCK_DATE_TEXT_H_

#include <cstdint>

#include "platform/clock.h"
#include "platform/short_text.h"

namespace wfy::dates {

/// Replaces the date argument by its DateText form: "i" for "i" or "I", dd/mm
/// for "0" (today) and "-1" (yesterday), the argument unchanged when it passes
/// the shape test (a "/" third, numbers before and after it), else empty.
void ParseDateArgument(ShortText& text, platform::Clock& clock);

/// The current time as hh:mm:ss.
ShortText TimeText(platform::Clock& clock);

/// Decimal text of a 16-bit unsigned number.
ShortText IntText(std::uint16_t value);

}  // namespace wfy::dates

#endif  // WFY_CLOCK_DATE_TEXT_H_
