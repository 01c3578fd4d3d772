#include "clock/date_text.h"

#include <string>

#include "text/text_to_number.h"
#include "text/ascii_text.h"
#include "text/number_text.h"

namespace wfy::dates {
namespace {

ShortText TwoDigits(int value) {
  ShortText text = text::IntText(static_cast<std::uint16_t>(value));
  return text.size() == 1 ? "0" + text : text;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int LastDayOfMonth(int month, int year) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 2: return IsLeapYear(year) ? 29 : 28;
    default: return 30;
  }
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
    int day = now.day;
    int month = now.month;
    if (text == "-1") {
      if (day > 1) {
        --day;
      } else {
        month = month == 1 ? 12 : month - 1;
        // February's length follows the current year's leap rule.
        day = LastDayOfMonth(month, now.year);
      }
    }
    text = TwoDigits(day) + "/" + TwoDigits(month);
    return;
  }
  ShortText argument = text;
  text.Clear();
  if (argument.size() < 3 || argument[2] != '/') return;
  if (!ReadsAsNumber(argument.Sub(0, 2))) return;
  if (!ReadsAsNumber(argument.Sub(3, 2))) return;
  text = argument;
}

ShortText TimeText(const platform::DateTime& now) {
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

}  // namespace wfy::dates
