// Ending a run cleanly when the user or the system asks it to stop.
#ifndef WFY_PLATFORM_INTERRUPTION_H_
#define WFY_PLATFORM_INTERRUPTION_H_

#include <functional>
#include <string>

namespace wfy::platform {

/// Thrown by a host operation once the run was asked to stop (SIGINT,
/// SIGTERM, SIGHUP or SIGQUIT; on Windows Ctrl-C, Ctrl-Break or the console's
/// close). It unwinds the run (so that files written aside are discarded) up
/// to the run driver, which ends the log; the process then ends by the signal
/// (RaiseInterruptionAgain).
struct Interrupted {
  int signal;
};

/// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT. A handler
/// only records the signal, and none restarts system calls, so that a read or
/// write waiting for a slow device returns and the check below sees it. A
/// signal that the parent left ignored (nohup) stays ignored.
/// On Windows (windows_interruption_handlers.cc) a console control handler
/// records Ctrl-C as SIGINT, Ctrl-Break as SIGBREAK and the console's close,
/// logoff or shutdown as SIGTERM.
void InstallInterruptionHandlers();

/// Records `signal` unless one was recorded before, and counts it either
/// way. Safe in a signal handler and from another thread.
void RecordInterruption(int signal);

/// Throws Interrupted when a signal has arrived and has not been thrown yet,
/// unless the run is ending (MarkRunEnding) or a hold is alive. Once thrown,
/// later checks pass: the run is then being ended and its clean-up must be
/// able to write the log and the terminal. Also brings the screen back when
/// the process was continued after a stop (SetContinuedAction).
void CheckInterrupted();

/// From now on checks pass: the run is ending (its last lines, an I/O stop's
/// report, the terminal's restore), and that runs to its end whatever signal
/// arrives. A signal that arrives now is still recorded.
void MarkRunEnding();

/// While one is alive, checks pass; the first check after the last one ends
/// throws a signal that arrived meanwhile. For a step that must be finished
/// once begun: a message put in place is always reported in the log.
class InterruptionHold {
 public:
  InterruptionHold();
  ~InterruptionHold();
  InterruptionHold(const InterruptionHold&) = delete;
  InterruptionHold& operator=(const InterruptionHold&) = delete;
};

/// The first signal recorded, 0 when none.
int InterruptionSignal();

/// True when a wait for a slow device (a terminal held by Ctrl-S, a pipe
/// nobody reads) should give up instead of going on: a signal has asked the
/// run to stop that no check will throw now. That is one that arrived during
/// a hold or once the run is ending, or a second one after the interruption
/// that ended it. A wait that gives up abandons a screen write, never a log
/// line.
bool WaitingIsAbandoned();

/// "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT", or "signal N" for another; on
/// Windows the user's words for what happened ("Ctrl-C", ...).
std::string SignalName(int signal);

/// After a run ended by a signal (POSIX): restores the signal's default
/// action and raises it again, so that the parent (a shell loop, make) sees
/// the process killed by it; SIGQUIT leaves no core. Returns when no signal
/// was recorded. On Windows it does nothing: the exit status tells.
void RaiseInterruptionAgain();

/// Records that the process was continued after a stop (SIGCONT). Safe in a
/// signal handler.
void RecordContinued();

/// What brings the screen back after a stop: run by the next check that
/// could throw, never inside itself. An empty action forgets it.
void SetContinuedAction(std::function<void()> action);

/// True once after the process was continued and the action has not run
/// since; for the run's end, where checks no longer run it.
bool TakeContinued();

/// For tests: records `signal` as if it had arrived, so that the next check
/// throws (0 forgets everything: the signal, the count and the run's end).
void SimulateInterruption(int signal);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_INTERRUPTION_H_
