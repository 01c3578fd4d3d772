// Ending a run cleanly when the user or the system asks it to stop.
#ifndef WFY_PLATFORM_INTERRUPTION_H_
#define WFY_PLATFORM_INTERRUPTION_H_

#include <string>

namespace wfy::platform {

/// Thrown by a host operation once the run was asked to stop (SIGINT, SIGTERM
/// or SIGHUP; on Windows Ctrl-C, Ctrl-Break or the console's close). It
/// unwinds the run (so that files written aside are discarded) up to the run
/// driver, which closes the log and ends with 128 + `signal`.
struct Interrupted {
  int signal;
};

/// Installs the handlers for SIGINT, SIGTERM and SIGHUP. A handler only
/// records the signal, and none restarts system calls, so that a read or
/// write waiting for a slow device returns and the check below sees it. A
/// signal that the parent left ignored (nohup) stays ignored.
/// On Windows (windows_interruption_handlers.cc) a console control handler
/// records Ctrl-C as SIGINT, Ctrl-Break as SIGBREAK and the console's close,
/// logoff or shutdown as SIGTERM.
void InstallInterruptionHandlers();

/// Records `signal` unless one was recorded before. Safe in a signal handler
/// and from another thread.
void RecordInterruption(int signal);

/// Throws Interrupted when a signal has arrived and has not been thrown yet.
/// Once thrown, later checks pass: the run is then being ended and its
/// clean-up must be able to write the log and the terminal.
void CheckInterrupted();

/// The first signal recorded, 0 when none.
int InterruptionSignal();

/// "SIGINT", "SIGTERM", "SIGHUP", or "signal N" for another; on Windows the
/// user's words for what happened ("Ctrl-C", ...).
std::string SignalName(int signal);

/// For tests: records `signal` as if it had arrived (0 forgets everything).
void SimulateInterruption(int signal);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_INTERRUPTION_H_
