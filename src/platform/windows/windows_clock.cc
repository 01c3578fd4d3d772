/*
 * Reads the Windows local time and converts it field by field into a DateTime, dropping weekday
 * and milliseconds.
 */
#include "platform/windows/windows_clock.h"

#include <windows.h>

#include "platform/clock.h"

namespace wfy::platform {

DateTime DateTimeOf(const SYSTEMTIME& time) {
  return DateTime{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

DateTime SystemClock::Now() {
  SYSTEMTIME local;
  ::GetLocalTime(&local);
  return DateTimeOf(local);
}

}  // namespace wfy::platform
