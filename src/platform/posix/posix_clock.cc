/*
 * Gives moments as local calendar time.
 */
#include "platform/posix/posix_clock.h"

#include <ctime>

#include "platform/clock.h"

namespace wfy::platform {

DateTime LocalDateTime(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

DateTime SystemClock::Now() { return LocalDateTime(std::time(nullptr)); }

}  // namespace wfy::platform
