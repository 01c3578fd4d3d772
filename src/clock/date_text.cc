/*
 * Brings a date argument into its stored form in place and writes a clock reading as text. Words
 * and relative days are settled first; what remains must pass a shape test.
 */
#include "clock/date_text.h"

#include <string>

#include "clock/calendar.h"
#include "text/text_to_number.h"
#include "text/ascii_text.h"
#include "text/number_text.h"

namespace wfy::clock {
namespace {

ShortText TwoDigits(int value) {
  ShortText text = text::IntText(static_cast<std::uint16_t>(value));
  return text.size() == 1 ? "0" + text : text;
}

bool ReadsAsNumber(const ShortText& field) {
  std::int32_t ignored;
  return text::TextToNumber(field.view(), &ignored);
}

}  // namespace

void ParseDateArgument(ShortText& text, const platform::DateTime& now) {
  if (text == "I" || text == "i") {
    text = "i";
    return;
  }
  if (text::EqualIgnoringAsciiCase(text.view(), kCatchUpText)) {
    text = kCatchUpText;
    return;
  }
  if (text == "0" || text == "-1") {
    // The real calendar: "-1" on 1 March is 29/02 in a leap year.
    text = DayMonthText(DaysAfter(DayOf(now), text == "0" ? 0 : -1));
    return;
  }
  // Clearing the text first lets each failed test below simply return, leaving it empty.
  ShortText argument = text;
  text.Clear();
  // The size test must come first, as it keeps index 2 inside the text.
  if (argument.size() < 3 || argument[2] != '/') return;
  if (!ReadsAsNumber(argument.Sub(0, 2))) return;
  // Two characters at most are tested, so "05/03/1999" passes on "05" and "03" and stays whole.
  if (!ReadsAsNumber(argument.Sub(3, 2))) return;
  text = argument;
}

ShortText TimeText(const platform::DateTime& now) {
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

}  // namespace wfy::clock
