/*
 * Reads the host's local time anew at each call and repacks it as a DateTime.
 */
#include "platform/clock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

namespace wfy::platform {

DateTime SystemClock::Now() {
#ifdef _WIN32
  SYSTEMTIME local;
  ::GetLocalTime(&local);
  return DateTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
#else
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1.
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
#endif
}

}  // namespace wfy::platform
