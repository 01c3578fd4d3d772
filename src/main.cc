// wfy: turns a T-Mail chat log's chats of one day (or of every day not yet
// posted) into netmail for the sysop.
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_setup.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/host_file_system.h"
#include "platform/interruption.h"
#include "platform/process_setup.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  wfy::platform::PrepareProcess();
  std::vector<std::string> args = wfy::platform::ProgramArguments(argc, argv);
  wfy::platform::InstallInterruptionHandlers();
  // Set only by our tests: makes the fallback for file systems without
  // unnamed temporary files run on any host.
  const char* named_only = std::getenv("WFY_TEST_NAMED_TEMPORARY_FILES");
  const wfy::platform::EnvironmentLookup environment = wfy::platform::ProcessEnvironment();
  std::unique_ptr<wfy::platform::FileSystem> fs = wfy::platform::MakeHostFileSystem(
      environment, named_only != nullptr && *named_only != '\0'
                       ? wfy::platform::TemporaryFiles::kNamedOnly
                       : wfy::platform::TemporaryFiles::kUnnamedWhereSupported);
  wfy::platform::SystemClock clock;
  std::unique_ptr<wfy::console::Console> console = wfy::console::MakeHostConsole();
  int status = wfy::run::RunWordferry({*fs, *console, clock}, args);
  console.reset();
  // A run ended by a signal ends by it too, so that a calling shell loop or
  // make stops as well (POSIX).
  wfy::platform::RaiseInterruptionAgain();
  return status;
}
