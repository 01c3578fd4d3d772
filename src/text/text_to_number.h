// The one text-to-number conversion of the program.
#ifndef WFY_TEXT_TEXT_TO_NUMBER_H_
#define WFY_TEXT_TEXT_TO_NUMBER_H_

#include <cstdint>
#include <string_view>

namespace wfy::text {

/// Leading blanks, an optional "+" or "-", then decimal digits or "$" and hex
/// digits, up to the end of the text. Anything else (empty, a lone sign or "$",
/// any other byte, a trailing blank) fails: false with `*value` 0. The value is
/// 32 bits; callers keep as many low bits as their field has.
bool TextToNumber(std::string_view text, std::int32_t* value);

}  // namespace wfy::text

#endif  // WFY_TEXT_TEXT_TO_NUMBER_H_
