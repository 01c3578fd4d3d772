/*
 * Drives whole runs through RunWordferry on fake file systems, consoles and clocks, and checks the
 * exit status together with what reached the screen, the log and the message folder. The first
 * test throws from inside a run to reach the catch chain, the second asks for texts that end a run
 * before its log is opened, and the last takes full runs on a prepared node to "Done!".
 */
#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host_kind.h"
#include "report/help.h"
#include "support/fake_host.h"
#include "support/node_fixture.h"
#include "support/recording_console.h"

namespace wfy::run {
namespace {

// A file system whose first probe fails in a way no caller expects.
class ThrowingFileSystem : public support::FakeFileSystem {
 public:
  explicit ThrowingFileSystem(std::function<void()> fail) : fail_(std::move(fail)) {}

 protected:
  // OpenLog asks whether the log exists before it opens anything, so the throw comes while no log
  // is attached. The return only satisfies the signature: every row's function throws.
  bool DoFileExists(std::string_view) override {
    fail_();
    return false;
  }

 private:
  std::function<void()> fail_;
};

// The first row's text is cut at its line feed, so "more" must not show. The int is no
// std::exception and falls through to the last handler. std::bad_alloc is one, so it gets 203
// instead of 217 only because its handler stands before the general one.
TEST(RunWordferry, EveryOtherFailureIsReportedInOneLineAndCleanedUp) {
  const struct {
    const char* name;
    std::function<void()> fail;
    int status;
    const char* line;
  } kCases[] = {
      {"out of range", [] { throw std::out_of_range("vector::_M_range_check: __n (which is 5)\nmore"); }, 217,
       "Runtime error 217 (unexpected failure): vector::_M_range_check: __n (which is 5)"},
      {"plain std::exception", [] { throw std::exception(); }, 217,
       "Runtime error 217 (unexpected failure): std::exception"},
      {"not an exception class", [] { throw 42; }, 217, "Runtime error 217 (unexpected failure): unknown exception"},
      {"memory", [] { throw std::bad_alloc(); }, 203, "I/O error 203 (out of memory) allocating memory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ThrowingFileSystem fs(c.fail);
    support::RecordingConsole console;
    support::FakeClock clock;
    // Two words make an ordinary run with the default log name; the "0" is never parsed, since the
    // log is opened before the date check.
    EXPECT_EQ(c.status, RunWordferry({fs, console, clock}, {"T-MAIL.CTL", "0"}));
    // Comparing the whole list also rules out a second report of the same failure.
    EXPECT_EQ(std::vector<std::string>{c.line}, console.io_failures());
    EXPECT_TRUE(console.finished());
  }
}

TEST(RunWordferry, HelpAndVersionShowTheirLinesAloneAndOpenNoLog) {
  // "/?" has no row because it asks for help on Windows only.
  const struct {
    const char* word;
    std::vector<std::string> lines;
  } kCases[] = {
      {"--help", report::HelpLines(platform::kThisHost)},
      {"-h", report::HelpLines(platform::kThisHost)},
      {"--version", report::VersionLines(platform::kThisHost)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    support::FakeFileSystem fs;
    support::RecordingConsole console;
    support::FakeClock clock;
    EXPECT_EQ(0, RunWordferry({fs, console, clock}, {c.word}));
    std::string shown;
    for (const std::string& line : c.lines) shown += line + "\n";
    EXPECT_EQ(shown, console.text());
    // With fewer than three words a log would get this default name.
    EXPECT_FALSE(fs.Has("wfy.log"));
    EXPECT_TRUE(console.error_copies().empty());
    EXPECT_TRUE(console.finished());
  }
}

// A lastread that is there but cannot be read is told of once, on a line of
// its own after the line of the message it numbered, and the messages go
// above every message in the folder: chats to Mail_In, the notification to
// Mail_Out.
TEST(RunWordferry, UnreadableLastreadIsToldOnceAndMessagesGoAboveTheHighest) {
  const struct {
    const char* name;
    const char* date;
    const char* folder;
    const char* log;  // from the first message's line to "Done!"
    // Everything in the folder afterwards: 1 and 3 were there before, and the gap at 2 stays
    // unfilled.
    std::vector<std::string> messages;
  } kCases[] = {
      {"chats", "14/06", "C:\\TMAIL\\NETMAIL",
       "  \xB3" "Creating MSG [2:5020/2 -=> 2:5020/1]... Success!\r\n"
       "Cannot read C:\\TMAIL\\NETMAIL\\lastread! New messages go above 3, the highest message number in the "
       "folder.\r\n"
       "  \xB3" "Creating MSG [2:5020/3 -=> 2:5020/1]... Success!\r\nDone!\r\n",
       {"1.msg", "3.msg", "4.msg", "5.msg"}},
      {"the usage notification", "i", "C:\\TMAIL\\OUT",
       "Posting MSG [2:5020/1 -=> 2:32767/1]... Success!\r\n"
       "Cannot read C:\\TMAIL\\OUT\\lastread! New messages go above 3, the highest message number in the "
       "folder.\r\nDone!\r\n",
       {"1.msg", "3.msg", "4.msg"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    support::FakeNode node({"SysOp S", "Mail_In C:\\TMAIL\\NETMAIL", "Mail_Out C:\\TMAIL\\OUT",
                            "Address 2:5020/1", "Chat_Log CHAT.LOG"});
    // Both chats are posted: the first line is "[" and the partner's name, and "---" ends the
    // block before any answer. Two messages are needed to show that the second one does not repeat
    // the note.
    node.fs.AddFile("C:\\TMAIL\\CHAT.LOG", support::DosLines({
                                                "--- 14/06 10:00 Chat with: A, 2:5020/2", "[A]", "typed", "---",
                                                "--- 14/06 11:00 Chat with: B, 2:5020/3", "[B]", "typed", "---",
                                            }));
    node.fs.AddFolder(c.folder);
    // A folder under the lastread file's name makes it exist yet be unreadable.
    node.fs.AddFolder(std::string(c.folder) + "\\LASTREAD");
    node.fs.AddFile(std::string(c.folder) + "\\1.msg", "");
    node.fs.AddFile(std::string(c.folder) + "\\3.msg", "");
    // Status 0: an unreadable lastread does not count as work left undone.
    EXPECT_EQ(0, node.Run({"C:\\TMAIL\\T-MAIL.CTL", c.date}));
    EXPECT_TRUE(node.Log().ends_with(std::string(c.log) + "---\r\n\r\n\r\n")) << node.Log();
    EXPECT_EQ(c.messages, node.fs.FilesIn(c.folder));
    const std::string note = "Cannot read " + std::string(c.folder) +
                             "\\lastread! New messages go above 3, the highest message number in the folder.";
    EXPECT_NE(std::string::npos, node.console.text().find("Success!\n" + note + "\n")) << node.console.text();
    EXPECT_EQ(std::vector<std::string>{note}, node.console.error_copies());
  }
}

}  // namespace
}  // namespace wfy::run
