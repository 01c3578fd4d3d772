// This program's own help and version texts, shown before any run starts.
#ifndef WFY_REPORT_HELP_H_
#define WFY_REPORT_HELP_H_

#include <string>
#include <vector>

#include "platform/host_kind.h"
#include "text/short_text.h"

namespace wfy::report {

/// What a command line asks for.
enum class Request { kRun, kHelp, kVersion, kList };

/// kHelp for "--help" or "-h" (on Windows also "/?"), kVersion for
/// "--version", each only as the one argument; kList for "--list" followed
/// by a control file and perhaps a date; kRun for anything else, which a run
/// handles as it always did.
Request ReadRequest(const std::vector<ShortText>& args, platform::HostKind host);

/// The usage on `host`: its command line, the date forms, the environment,
/// the exit statuses in short and where to read more. Lines without line
/// ends, ASCII only.
std::vector<std::string> HelpLines(platform::HostKind host);

/// The name, the version and the licence. Lines without line ends.
std::vector<std::string> VersionLines(platform::HostKind host);

}  // namespace wfy::report

#endif  // WFY_REPORT_HELP_H_
