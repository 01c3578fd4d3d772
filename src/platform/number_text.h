// Decimal number texts, as the log, the screen and the messages write them.
#ifndef WFY_PLATFORM_NUMBER_TEXT_H_
#define WFY_PLATFORM_NUMBER_TEXT_H_

#include <cstdint>
#include <string>

#include "platform/short_text.h"

namespace wfy {

/// Decimal text of a 16-bit unsigned number: digits only, "0" for zero.
inline ShortText IntText(std::uint16_t value) { return ShortText(std::to_string(value)); }

}  // namespace wfy

#endif  // WFY_PLATFORM_NUMBER_TEXT_H_
