// POSIX signal details shared inside the host layer: the signals that end a
// run, and a terminal's stop and continue.
#ifndef WFY_PLATFORM_POSIX_POSIX_SIGNALS_H_
#define WFY_PLATFORM_POSIX_POSIX_SIGNALS_H_

#include <signal.h>

#include <string_view>

namespace wfy::platform {

/// The signals that end a run: SIGINT, SIGTERM, SIGHUP and SIGQUIT.
sigset_t InterruptionSignalSet();

/// From now on a stop (Ctrl-Z, SIGTSTP) first writes `restore` (up to 64
/// bytes) to `fd`, so that the shell gets its terminal back with the cursor
/// shown and its colours, and then stops the process as the default action
/// does; SIGCONT records that the process was continued (RecordContinued).
/// A SIGTSTP that the parent left ignored stays ignored.
void InstallStopHandlers(int fd, std::string_view restore);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_POSIX_POSIX_SIGNALS_H_
