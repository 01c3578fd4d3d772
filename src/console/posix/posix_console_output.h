// The console's output on a POSIX host: a descriptor as the byte sink, and
// the user's locale.
#ifndef WFY_CONSOLE_POSIX_POSIX_CONSOLE_OUTPUT_H_
#define WFY_CONSOLE_POSIX_POSIX_CONSOLE_OUTPUT_H_

#include <string>

#include "console/console_output.h"
#include "platform/command_line.h"
#include "platform/path_mapping.h"

namespace wfy::console {

/// A sink writing to a file descriptor; a failure throws
/// IoFailure{code, "writing", `name`}. A write that waits for a display that
/// takes no bytes (a terminal held by Ctrl-S) ends with the run's
/// interruption; once the run is ending, a further signal abandons it, and
/// the sink then drops every later write.
ConsoleSink DescriptorSink(int fd, std::string name);

/// True when the character set of the user's locale is UTF-8:
/// the locale named by the first non-empty of LC_ALL, LC_CTYPE and LANG.
/// When that locale is not installed, its name decides ("*.UTF-8", "*.utf8",
/// any letter case). The process's own locale is left as it is.
bool LocaleUsesUtf8(const platform::EnvironmentLookup& environment = platform::ProcessEnvironment());

}  // namespace wfy::console

#endif  // WFY_CONSOLE_POSIX_POSIX_CONSOLE_OUTPUT_H_
