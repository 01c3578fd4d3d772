// The Windows host's dates and times.
#ifndef WFY_PLATFORM_WINDOWS_WINDOWS_CLOCK_H_
#define WFY_PLATFORM_WINDOWS_WINDOWS_CLOCK_H_

#include <windows.h>

#include "platform/clock.h"

namespace wfy::platform {

/// The date and time of a SYSTEMTIME, in whatever zone it is given.
DateTime DateTimeOf(const SYSTEMTIME& time);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_WINDOWS_WINDOWS_CLOCK_H_
