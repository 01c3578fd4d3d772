// Holds the lock that a writer of a shared log holds while it writes, until
// its standard input ends: another run in the middle of a log write.
//   wfy_hold_log_lock <log file>
// The file is created when it is missing. Writes "locked" and a line end to
// standard output once the lock is held.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/windows/windows_log_lock.h"

int main() {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr || count != 2) {
    std::fprintf(stderr, "usage: wfy_hold_log_lock <log file>\n");
    return 2;
  }
  HANDLE log = ::CreateFileW(words[1], FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "wfy_hold_log_lock: cannot open the log (error %lu)\n", ::GetLastError());
    return 1;
  }
  if (!wfy::platform::TryLockLogTurn(log)) {
    std::fprintf(stderr, "wfy_hold_log_lock: the lock is held already (error %lu)\n", ::GetLastError());
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  char buffer[64];
  DWORD got = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  // At once, not when the system is done with the process.
  wfy::platform::UnlockLogTurn(log);
  return 0;
}
