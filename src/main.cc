// wfy: turns a T-Mail chat log's chats of one day into netmail for the sysop.
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console_setup.h"
#include "platform/process_setup.h"
#include "platform/real_file_system.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  wfy::platform::PrepareProcess();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  wfy::platform::RealFileSystem fs;
  wfy::platform::SystemClock clock;
  std::unique_ptr<wfy::platform::Console> console = wfy::platform::MakeHostConsole();
  return wfy::run::RunWordferry({fs, *console, clock}, args);
}
