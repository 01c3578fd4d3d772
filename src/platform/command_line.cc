/*
 * Copies main's argument words into owned strings.
 */
#include "platform/command_line.h"

namespace wfy::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // With argc 0, skipping one would start past the end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace wfy::platform
