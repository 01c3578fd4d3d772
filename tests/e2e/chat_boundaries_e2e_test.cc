// The example node's chat log as real nodes leave it: an end line lost, a
// caller who typed alone, line noise, a long line, a read-only lastread, LF
// line ends, a line appended after an end mark.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace wfy::e2e {
namespace {

// Changes the first match only. A missing `from` is recorded as a test failure, since the log
// would otherwise go through unchanged and the case would prove nothing.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The sender of each message in the folder, in number order.
std::vector<std::string> Senders(const std::string& netmail, const std::vector<int>& numbers) {
  std::vector<std::string> senders;
  for (int number : numbers) {
    const std::string path = netmail + "/" + std::to_string(number) + ".msg";
    // c_str() ends the text at the first NUL, so of the whole message only the name at its start
    // is kept. A number without a file gives "(none)", which lets a test ask for absent messages
    // too.
    senders.push_back(PathExists(path) ? ReadFile(path).c_str() : "(none)");
  }
  return senders;
}

// A chat of 14/06, the day the runs ask for, put behind the changed log to show that the chat
// after an odd one is still posted.
const std::string kIrinaDirect =
    "--- 14/06 21:00 Chat with: Irina Sokolova, 2:463/90\r\n"
    " * Chat requested by Irina Sokolova\r\n"
    "[Sergey Lebedev]\r\n"
    "Good evening, Irina.\r\n"
    "--- 14/06 21:04 end of chat\r\n";

TEST(ChatBoundariesE2E, NoChatOfTheExampleIsLostToTheLogsLayout) {
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas below can capture nothing.
    std::string (*change)(const std::string& log);
    std::vector<std::string> senders;
  } kCases[] = {
      {"Pavel's end line lost",
       [](const std::string& log) { return Replaced(log, "--- 14/06 09:21 end of chat\r\n", ""); },
       {"Pavel Orlov", "Olga Vetrova"}},
      {"an empty chat before a posted one",
       [](const std::string& log) {
         // The first chat has no line between its header and its end. No message from Ivan Petrov
         // is expected, but Irina's, right behind it, is.
         return log + "--- 14/06 20:55 Chat with: Ivan Petrov, 2:5020/7\r\n--- 14/06 20:56 end of chat\r\n" +
                kIrinaDirect;
       },
       {"Pavel Orlov", "Olga Vetrova", "Irina Sokolova"}},
      {"Olga typed alone and hung up",
       [](const std::string& log) {
         // Takes out the sysop's name line and the notice under it, so that neither follows Olga's
         // last words any more.
         return Replaced(log, "Thanks!\r\n[Sergey Lebedev]\r\n * Sysop is not available\r\n\r\n", "Thanks!\r\n") +
                kIrinaDirect;
       },
       {"Pavel Orlov", "Olga Vetrova", "Irina Sokolova"}},
      {"a Ctrl-Z inside a line of 13/06",
       [](const std::string& log) { return Replaced(log, "Good evening, Pavel.", "Good \x1A evening, Pavel."); },
       {"Pavel Orlov", "Olga Vetrova"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node", dir / "c");
    WriteFile(dir / "c/TMAIL/CHAT.LOG", c.change(ReadFile(dir / "c/TMAIL/CHAT.LOG")));
    // WFY_DRIVE_C points drive C: at the copied node, so the DOS path in the arguments leads into
    // the temporary folder.
    RunResult run = RunWfy(dir.path(), {"C:\\TMAIL\\T-MAIL.CTL", "14/06"}, {{"LC_ALL", "C"}, {"WFY_DRIVE_C", dir / "c"}});
    EXPECT_EQ(0, run.exit_status) << run.out << run.err;
    std::vector<int> numbers;
    // Asks for one number more than there are senders: with two, 1 to 3 are looked up and the
    // third must be "(none)", so that a surplus message shows.
    for (std::size_t n = 1; n <= c.senders.size() + 1; ++n) numbers.push_back(static_cast<int>(n));
    std::vector<std::string> expected = c.senders;
    expected.push_back("(none)");
    EXPECT_EQ(expected, Senders(dir / "c/TMAIL/NETMAIL", numbers));
  }
}

TEST(ChatBoundariesE2E, LongLineAndNulOfABufferedChatAndAReadOnlyLastread) {
  TempDir dir;
  CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node", dir / "c");
  // 303 bytes in one line; the message is expected to carry them as a line of 255 and a line of
  // 48.
  const std::string long_line = std::string(255, 'L') + std::string(48, 'M');
  std::string log = ReadFile(dir / "c/TMAIL/CHAT.LOG");
  log = Replaced(log, "Thanks!\r\n", long_line + "\r\nThanks!\r\n");
  // The explicit length 8 keeps the NUL inside the string; the posted text is expected to show "?"
  // in its place.
  log = Replaced(log, "you seem", std::string("you\0seem", 8));
  WriteFile(dir / "c/TMAIL/CHAT.LOG", log);
  // The number 5, low byte first; the new messages are therefore expected from 6 on.
  WriteFile(dir / "c/TMAIL/NETMAIL/LASTREAD", std::string("\x05\x00", 2));
  ASSERT_EQ(0, chmod((dir / "c/TMAIL/NETMAIL/LASTREAD").c_str(), 0444));
  RunResult run = RunWfy(dir.path(), {"C:\\TMAIL\\T-MAIL.CTL", "14/06"}, {{"LC_ALL", "C"}, {"WFY_DRIVE_C", dir / "c"}});
  EXPECT_EQ(0, run.exit_status) << run.out << run.err;
  // Above lastread, read-only or not.
  EXPECT_EQ((std::vector<std::string>{"Pavel Orlov", "Olga Vetrova", "(none)"}),
            Senders(dir / "c/TMAIL/NETMAIL", {6, 7, 8}));
  const std::string olga = ReadFile(dir / "c/TMAIL/NETMAIL/7.msg");
  EXPECT_NE(std::string::npos, olga.find("\r\nHi Sergey, you?seem to be away.\r\n"));
  EXPECT_NE(std::string::npos, olga.find("\r\n" + std::string(255, 'L') + "\r\n" + std::string(48, 'M') +
                                         "\r\nThanks!\r\n"));
}

// The messages a run for `day` posts from the example node's chat log as
// `change` leaves it: each file of the inbound folder by name.
std::map<std::string, std::string> PostedFrom(std::string (*change)(const std::string& log), const char* day) {
  // Each call lays out a fresh node, so that messages from one run cannot shift the numbers of the
  // next.
  TempDir dir;
  CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node", dir / "c");
  WriteFile(dir / "c/TMAIL/CHAT.LOG", change(ReadFile(dir / "c/TMAIL/CHAT.LOG")));
  RunResult run = RunWfy(dir.path(), {"C:\\TMAIL\\T-MAIL.CTL", day}, {{"LC_ALL", "C"}, {"WFY_DRIVE_C", dir / "c"}});
  EXPECT_EQ(0, run.exit_status) << run.out << run.err;
  std::map<std::string, std::string> files;
  // File names and whole contents are kept, so comparing two results also finds a wrong number, a
  // changed header or a file too many.
  for (const std::string& name : ListDir(dir / "c/TMAIL/NETMAIL")) {
    files[name] = ReadFile(dir / ("c/TMAIL/NETMAIL/" + name));
  }
  return files;
}

TEST(ChatBoundariesE2E, LfLineEndsAndACtrlZBeforeAHeaderPostWhatTheDosLogPosts) {
  const struct {
    const char* name;
    std::string (*change)(const std::string& log);
  } kCases[] = {
      {"LF line ends",
       [](const std::string& log) {
         std::string lf;
         for (char c : log) {
           if (c != '\r') lf += c;
         }
         return lf;
       }},
      {"Ctrl-Z at the start of the 15/06 header",
       [](const std::string& log) {
         return Replaced(log, "--- 14/06 20:09 end of chat\r\n", "--- 14/06 20:09 end of chat\r\n\x1A");
       }},
  };
  // The Ctrl-Z stands between these two days: 14/06 shows that the chats before it are unharmed,
  // 15/06 that the header right behind it is still found.
  for (const char* day : {"14/06", "15/06"}) {
    SCOPED_TRACE(day);
    const std::map<std::string, std::string> expected = PostedFrom([](const std::string& log) { return log; }, day);
    // Without a first message, two runs that posted nothing would compare as equal and pass.
    ASSERT_TRUE(expected.contains("1.msg"));
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(expected, PostedFrom(c.change, day));
    }
  }
}

}  // namespace
}  // namespace wfy::e2e
