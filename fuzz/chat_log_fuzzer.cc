// A whole run over any chat log, on a small node in memory.
//
// Input: one option byte (bit 0: the alias file is there; bits 1-2: the date
// argument; bit 3: the inbound folder has a lastread file), then the chat
// log's bytes. Without injected faults every run must finish with status 0,
// leave no temporary transcript and write one message per "Success!".
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "support/node_fixture.h"

namespace {

using wfy::fuzz::Expect;

constexpr std::array<const char*, 4> kDates = {"14/06", "13/06", "0", "-1"};

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wfy::fuzz::FuzzInput in(data, size);
  std::uint8_t options = in.TakeByte();

  wfy::testing::FakeNode node({
      "SysOp           Sergey Lebedev",
      "Address         2:5020/9999@fidonet",
      "AKA             2:463/211@fidonet",
      "AKA             2:5020/9999.1@fidonet",
      "AKA             1:234/56",
      "Mail_In         C:\\TMAIL\\NETMAIL\\",
      "Chat_Log        CHAT.LOG",
      "AddressAliases  ALIASES.TXT",
  });
  node.fs.AddFile("C:\\TMAIL\\CHAT.LOG", in.Rest());
  if (options & 1) {
    node.fs.AddFile("C:\\TMAIL\\ALIASES.TXT",
                    wfy::testing::DosLines({"2:5020/1234\t2:5020/1234.0", "2:463/77 2:463/77@fidonet   old form",
                                            "  lonely", ""}));
  }
  if (options & 8) node.fs.AddFile("C:\\TMAIL\\NETMAIL\\LASTREAD", std::string("\x03\x00", 2));

  int status = node.Run({"C:\\TMAIL\\T-MAIL.CTL", kDates[(options >> 1) & 3]});

  Expect(status == 0, "a run without I/O faults finishes with status 0");
  Expect(node.console.io_failures().empty(), "no I/O failure is reported");
  Expect(!node.fs.Has("$$$.$$$"), "the temporary transcript is gone");
  std::size_t messages = 0;
  for (const std::string& name : node.fs.FilesIn("C:\\TMAIL\\NETMAIL")) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".msg") ++messages;
  }
  std::string log = node.Log();
  // Whole log lines only: a partner's address from the log may hold any text.
  Expect(messages == Count(log, "Success!\r\n"), "one message per Success!");
  Expect(Count(log, "Error! :(\r\n") == 0, "posting into a healthy folder never fails");
  Expect(Count(log, "\r\nDone!\r\n") == 1, "the run reaches its end");
  return 0;
}
