// One run of the program, from the log to "Done!".
#ifndef WFY_RUN_RUN_SEQUENCE_H_
#define WFY_RUN_RUN_SEQUENCE_H_

#include <string>
#include <vector>

#include "run/run_settings.h"

namespace wfy::run {

/// Exit status of a run that went through to "Done!" with every message it
/// should have written (also when there was none), and of the help and
/// version texts.
inline constexpr int kFinishedStatus = 0;
/// Exit status of a stop for the run's set-up (a file, folder or setting it
/// needs, the log) and of a run that could not write a message it should have.
inline constexpr int kFailedStatus = 1;
/// Exit status of a wrong command line (the usage screen, a date argument
/// that is no date): the usual one on Unix, and no DOS error number.
inline constexpr int kCommandLineStatus = 64;
/// Exit status after a failure that is neither an I/O failure nor a lack of
/// memory (a C++ exception from a broken promise in the code): the runtime
/// error number of DOS programs for an unhandled exception.
inline constexpr int kUnexpectedFailureStatus = 217;

/// Runs the program with the command-line words `args` (without the program's
/// name) and returns the exit status: kFinishedStatus, kFailedStatus or
/// kCommandLineStatus for the run's own ends, the DOS error number after an
/// unhandled I/O failure (203 when memory ran out), 128 + the signal's number
/// after an interruption (on POSIX the process then ends by the signal
/// itself: RaiseInterruptionAgain), kUnexpectedFailureStatus after any other
/// exception. Every stop reports one line and leaves the console finished.
/// The one argument "--help", "-h" (and "/?" on Windows) or "--version" shows
/// that text alone: no banner, no log.
int RunWordferry(Host host, const std::vector<std::string>& args);

}  // namespace wfy::run

#endif  // WFY_RUN_RUN_SEQUENCE_H_
