// Decimal number texts, as the log, the screen and the messages write them.
#ifndef WFY_TEXT_NUMBER_TEXT_H_
#define WFY_TEXT_NUMBER_TEXT_H_

#include <cstdint>
#include <string>

#include "text/short_text.h"

namespace wfy::text {

/// Decimal text of a 16-bit unsigned number: digits only, "0" for zero.
inline ShortText IntText(std::uint16_t value) { return ShortText(std::to_string(value)); }

}  // namespace wfy::text

#endif  // WFY_TEXT_NUMBER_TEXT_H_
