#include <windows.h>

#include "platform/clock.h"

namespace wfy::platform {

DateTime SystemClock::Now() {
  SYSTEMTIME local;
  ::GetLocalTime(&local);
  return DateTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

}  // namespace wfy::platform
