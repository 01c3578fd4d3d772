// The POSIX host's local time of a moment.
#ifndef WFY_PLATFORM_POSIX_POSIX_CLOCK_H_
#define WFY_PLATFORM_POSIX_POSIX_CLOCK_H_

#include <ctime>

#include "platform/clock.h"

namespace wfy::platform {

/// `seconds` since 1970-01-01 UTC in the host's local time (localtime_r).
DateTime LocalDateTime(std::time_t seconds);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_POSIX_POSIX_CLOCK_H_
