// What a POSIX process is started with: the arguments and the environment,
// as main and getenv give them.
#include "platform/command_line.h"

#include <cstdlib>

#include "platform/path_mapping.h"

namespace wfy::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

EnvironmentLookup ProcessEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

}  // namespace wfy::platform
