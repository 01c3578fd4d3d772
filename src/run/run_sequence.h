// One run of the program, from the log to "Done!".
#ifndef WFY_RUN_RUN_SEQUENCE_H_
#define WFY_RUN_RUN_SEQUENCE_H_

#include <string>
#include <vector>

#include "run/run_settings.h"

namespace wfy::run {

/// Exit status after a failure that is neither an I/O failure nor a lack of
/// memory (a C++ exception from a broken promise in the code): the runtime
/// error number of DOS programs for an unhandled exception.
inline constexpr int kUnexpectedFailureStatus = 217;

/// Runs the program with the command-line words `args` (without the program's
/// name) and returns the exit status: 0 for the finish and every orderly stop,
/// the DOS error number after an unhandled I/O failure (203 when memory ran
/// out), 128 + the signal's number after an interruption (on POSIX the
/// process then ends by the signal itself: RaiseInterruptionAgain),
/// kUnexpectedFailureStatus after any other exception. Every stop reports one
/// line and leaves the console finished.
int RunWordferry(Host host, const std::vector<std::string>& args);

}  // namespace wfy::run

#endif  // WFY_RUN_RUN_SEQUENCE_H_
