// What the program was started with: its words and its environment.
#ifndef WFY_PLATFORM_COMMAND_LINE_H_
#define WFY_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "platform/path_mapping.h"

namespace wfy::platform {

/// The arguments after the program's name, as main received them. On Windows
/// (windows_command_line.cc) they are read from the wide command line and
/// turned into code page 866, the encoding of the control file's path texts,
/// so that both name the same files; a character code page 866 cannot hold
/// becomes "?".
std::vector<std::string> ProgramArguments(int argc, char** argv);

/// The process environment (getenv). On Windows the values are read as wide
/// text and given in UTF-8.
EnvironmentLookup ProcessEnvironment();

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_COMMAND_LINE_H_
