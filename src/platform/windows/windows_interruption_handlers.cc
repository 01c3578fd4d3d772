// What ends a run on Windows: the console's control events.
#include <windows.h>

#include <csignal>

#include "platform/interruption.h"

namespace wfy::platform {
namespace {

BOOL WINAPI RecordControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      RecordInterruption(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      RecordInterruption(SIGBREAK);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RecordInterruption(SIGTERM);
      // The system ends the process as soon as this returns: wait here
      // while the run discards its aside files, ends its log and exits
      // (the system allows a few seconds).
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void InstallInterruptionHandlers() { ::SetConsoleCtrlHandler(RecordControlEvent, TRUE); }

// Windows has no re-raise: the exit status (130, 149, 143) tells.
void RaiseInterruptionAgain() {}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "Ctrl-C";
    case SIGBREAK: return "Ctrl-Break";
    case SIGTERM: return "console close or shutdown";
    default: return "signal " + std::to_string(signal);
  }
}

}  // namespace wfy::platform
