#include "support/node_fixture.h"

#include "platform/interruption.h"
#include "run/run_sequence.h"

namespace wfy::support {

std::string LanguageFileBytes(int texts) {
  std::string bytes;
  for (int number = 1; number <= texts; ++number) {
    if (number == 120) {
      bytes += kPartnerMarker;
    } else if (number == 126) {
      bytes += kIgnoreSuffix;
    } else {
      bytes += "Text " + std::to_string(number);
    }
    bytes += '\0';
  }
  return bytes;
}

std::string DosLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

FakeNode::FakeNode(const std::vector<std::string>& control_lines) {
  fs.AddFolder("C:\\TMAIL\\NETMAIL");
  fs.AddFile("C:\\TMAIL\\t-mail.lng", LanguageFileBytes());
  fs.AddFile("C:\\TMAIL\\T-MAIL.CTL", DosLines(control_lines));
}

int FakeNode::Run(const std::vector<std::string>& args) {
  // A run starts as a fresh process does: not ending, no signal recorded,
  // whatever a run before it in the same test left.
  platform::SimulateInterruption(0);
  return run::RunWordferry({fs, console, clock}, args);
}

}  // namespace wfy::support
