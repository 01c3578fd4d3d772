// A whole run over any chat log, on a small node in memory.
//
// Input: one option byte (bit 0: the alias file is there; bits 1-2: the date
// argument; bit 3: the inbound folder has a lastread file), then the chat
// log's bytes. Without injected faults every run must finish with status 0,
// leave no temporary transcript and write one message per "Success!". Each
// message's body is a run of whole, consecutive log lines inside one chat
// (after a header, before the next "---" line), and no log line is posted
// twice.
#include <array>
#include <cstdint>
#include <map>
#include <vector>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "support/chat_log_model.h"
#include "support/node_fixture.h"

namespace {

using wfy::fuzz::Expect;

constexpr std::array<const char*, 4> kDates = {"14/06", "13/06", "0", "-1"};

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Where the run of lines from `start` that holds `body` exactly ends, or 0
// when none does. The run stays inside one chat: no line of it begins with
// "---".
std::size_t RunEnd(const std::vector<std::string>& lines, std::size_t start, const std::vector<std::string>& body) {
  std::size_t piece = 0;
  std::size_t line = start;
  while (piece < body.size()) {
    if (line == lines.size() || lines[line].starts_with("---")) return 0;
    for (const std::string& part : wfy::support::BodyLinesOf(lines[line])) {
      if (piece == body.size() || body[piece] != part) return 0;
      ++piece;
    }
    ++line;
  }
  return line;
}

// True when the last "---" line before `start` is a chat header.
bool InsideAChat(const std::vector<std::string>& lines, std::size_t start) {
  for (std::size_t line = start; line-- > 0;) {
    if (!lines[line].starts_with("---")) continue;
    return !std::string_view(lines[line]).substr(0, 255).ends_with(wfy::support::kIgnoreSuffix);
  }
  return false;
}

// Messages are posted in log order: each one's lines are looked for after
// the previous one's, taking the run that ends first.
void CheckBodiesAreRunsOfTheLog(std::string_view log, const std::vector<std::string>& message_files,
                                const wfy::support::FakeNode& node) {
  const std::vector<std::string> lines = wfy::support::DosTextLines(log);
  std::size_t from = 0;
  for (const std::string& file : message_files) {
    const wfy::support::ModelChat message = wfy::support::ReadChatMessage(node.fs.Contents(file));
    if (message.body.empty()) continue;
    std::size_t best_end = 0;
    for (std::size_t start = from + 1; start < lines.size(); ++start) {
      std::size_t end = RunEnd(lines, start, message.body);
      if (end != 0 && InsideAChat(lines, start) && (best_end == 0 || end < best_end)) best_end = end;
    }
    Expect(best_end != 0, "a message body is a run of one chat's lines, none of them posted before");
    from = best_end - 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wfy::fuzz::FuzzInput in(data, size);
  std::uint8_t options = in.TakeByte();

  wfy::support::FakeNode node({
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
                    wfy::support::DosLines({"2:5020/1234\t2:5020/1234.0", "2:463/77 2:463/77@fidonet   old form",
                                            "  lonely", ""}));
  }
  if (options & 8) node.fs.AddFile("C:\\TMAIL\\NETMAIL\\LASTREAD", std::string("\x03\x00", 2));

  int status = node.Run({"C:\\TMAIL\\T-MAIL.CTL", kDates[(options >> 1) & 3]});

  Expect(status == 0, "a run without I/O faults finishes with status 0");
  Expect(node.console.io_failures().empty(), "no I/O failure is reported");
  Expect(!node.fs.Has("$$$.$$$"), "the temporary transcript is gone");
  // The messages in the order they were numbered, which is the log's order.
  std::map<unsigned long, std::string> numbered;
  for (const std::string& name : node.fs.FilesIn("C:\\TMAIL\\NETMAIL")) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".msg") {
      numbered[std::stoul(name)] = "C:\\TMAIL\\NETMAIL\\" + name;
    }
  }
  std::vector<std::string> message_files;
  for (const auto& [number, path] : numbered) message_files.push_back(path);
  const std::size_t messages = message_files.size();
  CheckBodiesAreRunsOfTheLog(in.Rest(), message_files, node);
  std::string log = node.Log();
  // Whole log lines only: a partner's address from the log may hold any text.
  Expect(messages == Count(log, "Success!\r\n"), "one message per Success!");
  Expect(Count(log, "Error! :(\r\n") == 0, "posting into a healthy folder never fails");
  Expect(Count(log, "\r\nDone!\r\n") == 1, "the run reaches its end");
  return 0;
}
