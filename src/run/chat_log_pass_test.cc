/*
 * Checks what a chat log turns into after a whole run on a fake node: the messages in the netmail
 * folder, the lines of the log and the console, and the exit status. Two tables first check the
 * header functions on their own. The other tests put files into the fake file system, may arm a
 * fault or a signal there, run for a day, and compare. Some faults are set by the running number
 * of a write, so a new log line before that point shifts them. The journal of file system steps
 * gives the order of events.
 */
#include "run/chat_log_pass.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "support/interruption_scope.h"
#include "support/node_fixture.h"

namespace wfy::run {
namespace {

using support::DosLines;
using support::FakeNode;

// The character after the marker is skipped, the address is what follows the last blank, and the
// name is what lies between, less one comma at its end. So "Ivan,, 2:5020/1" gives "Ivan,", and a
// blank at the line's end leaves no address. The results start as junk to show that the function
// clears them when it finds no partner.
TEST(ExtractChatPartner, NameAndAddressFromTheHeader) {
  const struct {
    const char* name;
    const char* line;
    const char* marker;
    const char* partner;
    const char* address;
  } kCases[] = {
      {"usual header", "--- 14/06 21:05 Chat with: Ivan Petrov, 2:5020/123.4", "Chat with:", "Ivan Petrov",
       "2:5020/123.4"},
      {"one-word name", "--- 14/06 21:05 Chat with: Ivan, 2:5020/1", "Chat with:", "Ivan", "2:5020/1"},
      {"first marker counts", "--- Chat with: A B, 1:1/1 Chat with: C, 2:2/2", "Chat with:", "A B, 1:1/1 Chat with: C",
       "2:2/2"},
      {"two blanks stay two", "--- Chat with: Ivan  Petrov, 2:5020/1", "Chat with:", "Ivan  Petrov", "2:5020/1"},
      {"only one comma goes", "--- Chat with: Ivan,, 2:5020/1", "Chat with:", "Ivan,", "2:5020/1"},
      {"no marker", "--- 14/06 21:05 Talk: Ivan, 2:5020/1", "Chat with:", "", ""},
      {"empty marker", "--- 14/06 21:05 Chat with: Ivan, 2:5020/1", "", "", ""},
      {"trailing blank empties the address", "--- Chat with: Ivan Petrov, 2:5020/1 ", "Chat with:",
       "Ivan Petrov, 2:5020/1", ""},
      {"nothing after the marker", "--- Chat with:", "Chat with:", "", ""},
      {"no blank after the skipped character", "--- Chat with:X2:5020/1", "Chat with:", "", "2:5020/1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ShortText name = "junk", address = "junk";
    ExtractChatPartner(c.line, c.marker, name, address);
    EXPECT_EQ(ShortText(c.partner), name);
    EXPECT_EQ(ShortText(c.address), address);
  }
}

// A header begins with three dashes in the first column and does not end with the suffix, compared
// with case: "--- end of chat" is a header when the suffix is "END OF CHAT". A bare "---" counts
// as one too; in the logs below such lines fail on the day instead.
TEST(IsChatHeader, SeparatorLinesNotEndingWithTheSuffix) {
  const struct {
    const char* line;
    const char* suffix;
    bool header;
  } kCases[] = {
      {"--- 14/06 21:05 Chat with: Ivan, 2:5020/1", "end of chat", true},
      {"--- 14/06 21:17 end of chat", "end of chat", false},
      {"---", "end of chat", true},
      {"--", "end of chat", false},
      {" --- 14/06", "end of chat", false},
      {"--- 14/06 21:05 Chat with: Ivan, 2:5020/1", "", false},
      {"--- end of chat", "END OF CHAT", true},
      {"", "end of chat", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.header, IsChatHeader(c.line, c.suffix));
  }
}

// Two own addresses in different nets let the tests see which one is chosen for a partner.
// AddressAliases is not set, so runs with this file log the line saying that aliases are not used,
// and that line counts in the write numbers below.
const std::vector<std::string> kControl = {
    "SysOp Sergey Sysop",
    "Mail_In C:\\TMAIL\\NETMAIL",
    "Address 2:5020/1@fidonet",
    "AKA 2:463/7",
    "Chat_Log CHAT.LOG",
};

// Bytes after the 190-byte header.
std::string TextPart(const std::string& message) { return message.size() < 190 ? "" : message.substr(190); }

// `kludges` brings its own line ends, while the transcript lines get theirs here. With no
// transcript lines the two fixed empty lines remain.
std::string ChatMessageText(const std::string& kludges, const std::vector<std::string>& transcript) {
  std::string text = kludges + "\x01PID: Wordferry v6.0\r\n\r\n";
  for (const auto& line : transcript) text += line + "\r\n";
  return text + "\r\n--- Wordferry v6.0\r\n";
}

// The node is built with its control file, so a derived fixture passes its own through the
// constructor. SetChatLog writes beside the control file, where a Chat_Log value without a path is
// looked for. Tests that need two nodes, or a fresh one per case, build their own FakeNode.
class ChatLogPassTest : public ::testing::Test {
 protected:
  explicit ChatLogPassTest(std::vector<std::string> control = kControl) : node_(control) {}
  void SetChatLog(const std::vector<std::string>& lines) { node_.fs.AddFile("C:\\TMAIL\\CHAT.LOG", DosLines(lines)); }
  int RunFor(const char* day) { return node_.Run({"C:\\TMAIL\\T-MAIL.CTL", day}); }
  std::vector<std::string> Messages() { return node_.fs.FilesIn("C:\\TMAIL\\NETMAIL"); }
  std::string Message(int number) {
    return node_.fs.Contents("C:\\TMAIL\\NETMAIL\\" + std::to_string(number) + ".msg");
  }
  FakeNode node_;
};

// A chat is direct when the line after its header is not a bracket line: notes are passed over and
// the text starts after the first bracket line, here at "Hello Ivan!". When a bracket line follows
// the header at once, the chat is buffered and the text is the caller's block alone, up to the
// next bracket line. It is kept here because just a note and an empty line follow "[Sergey
// Sysop]".
TEST_F(ChatLogPassTest, DirectAndBufferedChatsOfTheDayArePosted) {
  SetChatLog({
      "--- 13/06 20:00 Chat with: Old Caller, 2:5020/9",
      " * started",
      "[Sergey Sysop]",
      "a chat of another day",
      "--- 13/06 20:05 end of chat",
      "--- 14/06 21:05 Chat with: Ivan Petrov, 2:5020/123.4",
      " * Chat started by the sysop",
      "",
      " * note",
      "[Sergey Sysop]",
      "Hello Ivan!",
      "",
      "[Ivan Petrov]",
      "Hi!",
      "--- 14/06 21:17 end of chat",
      "--- 14/06 22:00 Chat with: Anna Smirnova, 2:463/55",
      "[Anna Smirnova]",
      "Are you there?",
      "Please call me back.",
      "[Sergey Sysop]",
      " * Sysop left",
      "",
      "--- 14/06 22:03 end of chat",
  });
  ASSERT_EQ(0, RunFor("14/06"));
  ASSERT_EQ((std::vector<std::string>{"1.msg", "2.msg"}), Messages());

  // The header's texts end with a NUL and sit at fixed offsets: 0 the partner, 36 the sysop, 72
  // the subject, 144 the date. These reads need a message that exists, so the check above is an
  // ASSERT, which ends the test when none was written.
  std::string direct = Message(1);
  EXPECT_EQ("Ivan Petrov", std::string(direct.c_str()));
  EXPECT_EQ("Sergey Sysop", std::string(direct.c_str() + 36));
  EXPECT_EQ("T-Mail Chat", std::string(direct.c_str() + 72));
  EXPECT_EQ("14 Jun 26  21:05:00", std::string(direct.c_str() + 144));
  // The partner's point is not in INTL: 2:5020/123.4 gives 2:5020/123 there and 4 in FMPT. The
  // literal is split before FMPT because F is a hex digit and would be taken into the \x01 escape;
  // \xB3 before "Creating" is split for the same reason.
  EXPECT_EQ(ChatMessageText("\x01INTL 2:5020/1 2:5020/123\r\n\x01" "FMPT 4\r\n",
                            {"Hello Ivan!", "", "[Ivan Petrov]", "Hi!"}),
            TextPart(direct));

  std::string buffered = Message(2);
  EXPECT_EQ("Anna Smirnova", std::string(buffered.c_str()));
  EXPECT_EQ(ChatMessageText("\x01INTL 2:463/7 2:463/55\r\n", {"Are you there?", "Please call me back."}),
            TextPart(buffered));
  EXPECT_FALSE(node_.fs.Has("$$$.$$$"));

  // In the log the Creating line follows the search line at once, since "Reading", "Got it!" and
  // the AKA search go to the screen only.
  EXPECT_NE(std::string::npos,
            node_.Log().find("AddressAliases variable not defined! Address aliases not used!\r\n"
                             "Searching for C:\\TMAIL\\CHAT.LOG... OK!\r\n"
                             "  \xB3" "Creating MSG [2:5020/123.4 -=> 2:5020/1]... Success!\r\n"
                             "  \xB3" "Creating MSG [2:463/55 -=> 2:463/7]... Success!\r\n"
                             "Done!\r\n---\r\n\r\n\r\n"))
      << node_.Log();
  const std::string& screen = node_.console.text();
  EXPECT_NE(std::string::npos,
            screen.find("Reading C:\\TMAIL\\CHAT.LOG:\n"
                        "  Got it!\n"
                        "  \xB3Searching for matching AKA... Found!\n"
                        "  \xB3" "Creating MSG [2:5020/123.4 -=> 2:5020/1]... Success!\n"))
      << screen;
  EXPECT_EQ(8, node_.console.ColourOf("Got it!"));
}

// Three ways to be dropped: text instead of notes before a direct chat's first bracket line, a
// separator before that bracket line is reached, and text after the sysop's bracket line in a
// buffered chat. The line straight after a direct chat's header is not judged.
TEST_F(ChatLogPassTest, ChatsWithoutRealContentAreDropped) {
  SetChatLog({
      "--- 14/06 10:00 Chat with: Direct Text, 2:5020/2",
      "line after header",
      "text where a bracket line should be",
      "--- 14/06 10:01 end of chat",
      "--- 14/06 11:00 Chat with: Direct Separator, 2:5020/3",
      "line after header",
      " * note",
      "--- 14/06 11:01 end of chat",
      "--- 14/06 12:00 Chat with: Buffered Text, 2:5020/4",
      "[Buffered Text]",
      "typed while away",
      "[Sergey Sysop]",
      "the sysop answered: so not buffered",
      "--- 14/06 12:05 end of chat",
  });
  ASSERT_EQ(0, RunFor("14/06"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(node_.fs.Has("$$$.$$$"));
  EXPECT_EQ(std::string::npos, node_.Log().find("Creating MSG"));
}

// The partner's name is compared with the SysOp value byte for byte: "Sergey Sysop" is dropped,
// "sergey sysop" is posted as a caller. The "x" matters here and in later tests: with the bracket
// line right after the header, the chat would be read as buffered.
TEST_F(ChatLogPassTest, TheSysopsOwnChatIsSkippedButCaseCounts) {
  SetChatLog({
      "--- 14/06 10:00 Chat with: Sergey Sysop, 2:5020/1",
      "x",
      "[a]",
      "own chat",
      "--- 14/06 10:01 end of chat",
      "--- 14/06 11:00 Chat with: sergey sysop, 2:5020/5",
      "x",
      "[a]",
      "not the sysop",
      "--- 14/06 11:01 end of chat",
  });
  ASSERT_EQ(0, RunFor("14/06"));
  ASSERT_EQ((std::vector<std::string>{"1.msg"}), Messages());
  EXPECT_EQ("sergey sysop", std::string(Message(1).c_str()));
}

// The first chat ends at the second header, and that line must then be tested as a header itself,
// or the second chat would be lost. The last header has no line after it to settle the chat's
// kind, so nothing is posted for it.
TEST_F(ChatLogPassTest, EmptyChatLeavesTheNextHeaderAndHeaderOnTheLastLineIsNotHandled) {
  SetChatLog({
      "--- 14/06 10:00 Chat with: First, 2:5020/2",
      "--- 14/06 10:05 Chat with: Second, 2:5020/3",
      "[Second]",
      "text of the second",
      "--- 14/06 10:09 end of chat",
      "--- 14/06 11:00 Chat with: Last, 2:5020/4",
  });
  ASSERT_EQ(0, RunFor("14/06"));
  ASSERT_EQ((std::vector<std::string>{"1.msg"}), Messages());
  EXPECT_EQ("Second", std::string(Message(1).c_str()));
  EXPECT_EQ(ChatMessageText("\x01INTL 2:5020/1 2:5020/3\r\n", {"text of the second"}), TextPart(Message(1)));
}

// A line that begins with "---" ends every chat, whatever was being read, and
// is then examined as a possible header; bytes 26 and 0 and long lines lose
// nothing.
TEST_F(ChatLogPassTest, EveryChatEndsAtTheNextSeparatorLine) {
  struct Posted {
    std::string name;
    std::string address;
    std::vector<std::string> body;
  };
  // 303 bytes: a line is read in pieces of at most 255, so this one comes out as two transcript
  // lines, of 255 and 48 bytes.
  const std::string long_line = std::string(255, 'a') + std::string(48, 'b');
  // Ctrl-Z is dropped at the start of a line, so a header behind it still counts, and is kept
  // inside one. CR, LF and CR LF each end a line: "c\n\r\n" is "c" and an empty line. NUL becomes
  // "?", and strings holding one are given a length because a plain literal would stop there. The
  // second piece of a long line is text even when it begins with dashes, since it does not begin a
  // line of the file.
  const struct {
    const char* name;
    std::string log;
    std::vector<Posted> posted;
  } kCases[] = {
      {"direct chat without its end line",
       DosLines({"--- 14/06 09:15 Chat with: Pavel, 2:5020/2", " * requested", "[S]", "morning", "[Pavel]",
                 "the nodelist", "--- 14/06 12:30 Chat with: Olga, 2:5020/3", "[Olga]", "away?", "--- 14/06 12:34 end"}),
       {{"Pavel", "2:5020/2", {"morning", "[Pavel]", "the nodelist"}}, {"Olga", "2:5020/3", {"away?"}}}},
      {"empty chat before a chat",
       DosLines({"--- 14/06 10:00 Chat with: Nobody, 2:5020/2", "--- 14/06 10:01 end of chat",
                 "--- 14/06 11:00 Chat with: Irina, 2:5020/4", " * requested", "[S]", "hello", "--- 14/06 11:05 end"}),
       {{"Irina", "2:5020/4", {"hello"}}}},
      {"caller typed alone and hung up",
       DosLines({"--- 14/06 12:30 Chat with: Olga, 2:5020/3", "[Olga]", "one", "two", "--- 14/06 12:34 end of chat",
                 "--- 14/06 20:05 Chat with: Irina, 2:5020/4", "x", "[S]", "hello", "--- 14/06 20:09 end of chat"}),
       {{"Olga", "2:5020/3", {"one", "two"}}, {"Irina", "2:5020/4", {"hello"}}}},
      {"caller's block cut by the next header",
       DosLines({"--- 14/06 12:30 Chat with: Olga, 2:5020/3", "[Olga]", "one",
                 "--- 14/06 20:05 Chat with: Irina, 2:5020/4", "[Irina]", "two", "[S]", "--- 14/06 20:09 end of chat"}),
       {{"Olga", "2:5020/3", {"one"}}, {"Irina", "2:5020/4", {"two"}}}},
      {"caller's line of dashes ends the block",
       DosLines({"--- 14/06 12:30 Chat with: Olga, 2:5020/3", "[Olga]", "one", "----- cut here", "two",
                 "--- 14/06 12:34 end of chat"}),
       {{"Olga", "2:5020/3", {"one"}}}},
      {"answered chat left out, next chat kept",
       DosLines({"--- 14/06 12:30 Chat with: Olga, 2:5020/3", "[Olga]", "one", "[S]", "answer",
                 "--- 14/06 20:05 Chat with: Irina, 2:5020/4", "x", " * note", "",
                 "--- 14/06 20:06 Chat with: Ivan, 2:5020/5", "x", "[S]", "hi Ivan"}),
       {{"Ivan", "2:5020/5", {"hi Ivan"}}}},
      {"direct content test stopped by the next header",
       DosLines({"--- 14/06 10:00 Chat with: Anna, 2:5020/2", "x", " * note",
                 "--- 14/06 10:05 Chat with: Boris, 2:5020/3", "[Boris]", "typed"}),
       {{"Boris", "2:5020/3", {"typed"}}}},
      {"long line of a buffered chat kept whole",
       DosLines({"--- 14/06 12:30 Chat with: Olga, 2:5020/3", "[Olga]", long_line, "--- 14/06 12:34 end"}),
       {{"Olga", "2:5020/3", {std::string(255, 'a'), std::string(48, 'b')}}}},
      {"dashes past byte 255 of a direct chat's line are text",
       DosLines({"--- 14/06 10:00 Chat with: Anna, 2:5020/2", "x", "[S]", std::string(255, 'a') + "--- 14/06", "z",
                 "--- 14/06 10:05 end"}),
       {{"Anna", "2:5020/2", {std::string(255, 'a'), "--- 14/06", "z"}}}},
      {"Ctrl-Z in an earlier day's chat",
       DosLines({"--- 13/06 10:00 Chat with: Anna, 2:5020/2", "x", "[S]", "noise \x1A here", "--- 13/06 10:05 end",
                 "--- 14/06 10:00 Chat with: Boris, 2:5020/3", "x", "[S]", "after \x1A it"}) +
           "\x1A",
       {{"Boris", "2:5020/3", {"after \x1A it"}}}},
      {"LF line ends",
       "--- 14/06 09:15 Chat with: Pavel, 2:5020/2\n * requested\n[S]\nmorning\n[Pavel]\nthe nodelist\n"
       "--- 14/06 09:20 end of chat\n--- 14/06 12:30 Chat with: Olga, 2:5020/3\n[Olga]\naway?\n--- 14/06 12:34 end\n",
       {{"Pavel", "2:5020/2", {"morning", "[Pavel]", "the nodelist"}}, {"Olga", "2:5020/3", {"away?"}}}},
      {"line ends mixed, a line of Ctrl-Z among them",
       "--- 14/06 09:15 Chat with: Pavel, 2:5020/2\r\nx\r[S]\na\rb\n\x1A\r\n\x1A" "c\n\r\n--- 14/06 09:20 end of chat\n\r",
       {{"Pavel", "2:5020/2", {"a", "b", "", "c", ""}}}},
      {"header behind Ctrl-Z after the end line",
       DosLines({"--- 13/06 20:00 Chat with: Anna, 2:5020/2", "[Anna]", "old", "--- 13/06 20:09 end of chat"}) + "\x1A" +
           DosLines({"--- 14/06 08:00 Chat with: Boris, 2:5020/3", "[Boris]", "are you there?"}) + "\x1A",
       {{"Boris", "2:5020/3", {"are you there?"}}}},
      {"caller's block cut by a header behind Ctrl-Z",
       DosLines({"--- 14/06 12:30 Chat with: Olga, 2:5020/3", "[Olga]", "one"}) + "\x1A\x1A" +
           DosLines({"--- 14/06 20:05 Chat with: Irina, 2:5020/4", "[Irina]", "two", "[S]", "--- 14/06 20:09 end"}),
       {{"Olga", "2:5020/3", {"one"}}, {"Irina", "2:5020/4", {"two"}}}},
      {"NUL in a line and in the name",
       DosLines({std::string("--- 14/06 10:00 Chat with: An\0na, 2:5020/2", 42), std::string("[An\0na]", 7),
                 std::string("a\0b", 3), "--- 14/06 10:05 end"}),
       {{"An?na", "2:5020/2", {"a?b"}}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNode node(kControl);
    node.fs.AddFile("C:\\TMAIL\\CHAT.LOG", c.log);
    EXPECT_EQ(0, node.Run({"C:\\TMAIL\\T-MAIL.CTL", "14/06"}));
    EXPECT_EQ(c.posted.size(), node.fs.FilesIn("C:\\TMAIL\\NETMAIL").size());
    // The count check above does not stop the test, so the loop is bounded by both counts and
    // compares just the messages that both sides have.
    for (std::size_t i = 0; i < c.posted.size() && i < node.fs.FilesIn("C:\\TMAIL\\NETMAIL").size(); ++i) {
      const std::string message = node.fs.Contents("C:\\TMAIL\\NETMAIL\\" + std::to_string(i + 1) + ".msg");
      EXPECT_EQ(c.posted[i].name, std::string(message.c_str()));
      EXPECT_EQ(ChatMessageText("\x01INTL 2:5020/1 " + c.posted[i].address + "\r\n", c.posted[i].body),
                TextPart(message));
    }
    EXPECT_EQ(0, node.fs.ScratchFiles());
  }
}

// Followed by a separator, these lines would be dropped for want of a bracket line. When the log
// simply stops, the chat is kept, and its message has no transcript lines.
TEST_F(ChatLogPassTest, ChatReachingTheEndOfTheLogQualifies) {
  SetChatLog({"--- 14/06 10:00 Chat with: Ivan, 2:5020/2", "x", " * note"});
  ASSERT_EQ(0, RunFor("14/06"));
  ASSERT_EQ((std::vector<std::string>{"1.msg"}), Messages());
  EXPECT_EQ(ChatMessageText("\x01INTL 2:5020/1 2:5020/2\r\n", {}), TextPart(Message(1)));
}

// The day is compared as text: "14/6 " is not "14/06". The second header is just long enough to
// hold the day; it is posted although it has no marker.
TEST_F(ChatLogPassTest, DayIsComparedOnColumnsFiveToNine) {
  SetChatLog({
      "--- 14/6  10:00 Chat with: A, 2:5020/2", "x", "[a]", "t", "---",
      "--- 14/06",  // the line after is needed for a header to be handled
      "[a]",        "t", "---",
  });
  ASSERT_EQ(0, RunFor("14/06"));
  ASSERT_EQ((std::vector<std::string>{"1.msg"}), Messages());
  EXPECT_EQ("", std::string(Message(1).c_str()));  // no marker: empty name
}

TEST_F(ChatLogPassTest, EachMessageOfADayTakesTheYearOfTheClockAsItIsWritten) {
  // Readings: the log header, the date check, then one per message; the
  // clock crosses New Year between the two messages.
  node_.clock.SetReadings({{2026, 12, 31, 23, 59, 58}, {2026, 12, 31, 23, 59, 58}, {2026, 12, 31, 23, 59, 59},
                           {2027, 1, 1, 0, 0, 0}});
  SetChatLog({"--- 31/12 10:00 Chat with: A, 2:5020/2", "x", "[a]", "t", "---",
              "--- 31/12 11:00 Chat with: B, 2:5020/3", "x", "[b]", "t", "---"});
  ASSERT_EQ(0, RunFor("31/12"));
  // RunChatLogPass hands over year 0, so the year is the clock's at the moment of writing: the
  // third reading gives 26, the fourth 27. The count of four matters, because a further reading
  // earlier in the run would shift which message gets which year.
  EXPECT_EQ("31 Dec 26", Message(1).substr(144, 9));
  EXPECT_EQ("31 Dec 27", Message(2).substr(144, 9));
  EXPECT_EQ(4, node_.clock.reads());
}

TEST_F(ChatLogPassTest, MessageThatCannotBeCreatedIsReportedAndThePassGoesOn) {
  // LASTREAD holds 65535, low byte first, so the folder has no number left to give. Both chats get
  // the fallback line of PostScannedChat. The log still reaches "Done!", yet the status is 1, and
  // standard error repeats both lines in full.
  node_.fs.AddFile("C:\\TMAIL\\NETMAIL\\LASTREAD", std::string("\xFF\xFF", 2));
  SetChatLog({
      "--- 14/06 10:00 Chat with: A, 2:5020/2", "[A]", "typed", "[S]", "---",
      "--- 14/06 11:00 Chat with: B, 2:5020/3", "x", "[S]", "t", "---",
  });
  ASSERT_EQ(1, RunFor("14/06"));
  EXPECT_FALSE(node_.fs.Has("$$$.$$$"));
  EXPECT_NE(std::string::npos, node_.Log().find("Creating MSG [2:5020/2 -=> 2:5020/1]... Error! :(\r\n"
                                                "  \xB3" "Creating MSG [2:5020/3 -=> 2:5020/1]... Error! :(\r\n"
                                                "Done!\r\n"));
  EXPECT_EQ((std::vector<std::string>{"  \xB3" "Creating MSG [2:5020/2 -=> 2:5020/1]... Error! :(",
                                      "  \xB3" "Creating MSG [2:5020/3 -=> 2:5020/1]... Error! :("}),
            node_.console.error_copies());
}

TEST_F(ChatLogPassTest, NoNumberLeftWhenTheMessageIsPutInPlaceIsAnErrorAndThePassGoesOn) {
  // FE FF is 65534, so one number is left when the message is written and none when it is to be
  // put in place. The 65535.msg found afterwards is the other writer's; the message set aside and
  // the transcript must both be gone.
  node_.fs.AddFile("C:\\TMAIL\\NETMAIL\\LASTREAD", std::string("\xFE\xFF", 2));
  // Another writer takes 65535, the last number, while the chat is written.
  node_.fs.TakeBeforePublish("C:\\TMAIL\\NETMAIL\\65535.msg");
  SetChatLog({"--- 14/06 10:00 Chat with: A, 2:5020/2", "[A]", "typed", "[S]", "---"});
  ASSERT_EQ(1, RunFor("14/06"));
  EXPECT_TRUE(node_.Log().ends_with("Creating MSG [2:5020/2 -=> 2:5020/1]... Error! :(\r\nDone!\r\n---\r\n\r\n\r\n"))
      << node_.Log();
  EXPECT_EQ((std::vector<std::string>{"65535.msg", "LASTREAD"}), Messages());
  EXPECT_EQ(0, node_.fs.AsideFiles());
  EXPECT_EQ(0, node_.fs.ScratchFiles());
}

TEST_F(ChatLogPassTest, InterruptedRunPutsNoMessageInPlaceAndEndsTheLog) {
  // The status is 128 plus the signal's number: 143 for SIGTERM (15), 130 for SIGINT (2), 129 for
  // SIGHUP (1). `write` counts the writes to the log, the transcript and the message together, so
  // it changes with the number of log lines written before. A Creating line cut by the signal is
  // ended first, and the interruption gets a line of its own.
  const struct {
    const char* name;
    int signal;
    int write;  // 7: the temporary transcript, 11: the message's INTL line
    int status;
    const char* log_end;
  } kCases[] = {
#ifdef _WIN32
      // The console's events, in the words a Windows user knows them by.
      {"console close while the transcript is buffered", SIGTERM, 7, 143,
       "Searching for C:\\TMAIL\\CHAT.LOG... OK!\r\nRun interrupted by console close or shutdown!\r\n---\r\n\r\n\r\n"},
      {"Ctrl-C while the message is written", SIGINT, 11, 130,
       "Creating MSG [2:5020/2 -=> 2:5020/1]... \r\nRun interrupted by Ctrl-C!\r\n---\r\n\r\n\r\n"},
      {"Ctrl-Break while the message is written", SIGBREAK, 11, 149,
       "Creating MSG [2:5020/2 -=> 2:5020/1]... \r\nRun interrupted by Ctrl-Break!\r\n---\r\n\r\n\r\n"},
#else
      {"SIGTERM while the transcript is buffered", SIGTERM, 7, 143,
       "Searching for C:\\TMAIL\\CHAT.LOG... OK!\r\nRun interrupted by SIGTERM!\r\n---\r\n\r\n\r\n"},
      {"SIGINT while the message is written", SIGINT, 11, 130,
       "Creating MSG [2:5020/2 -=> 2:5020/1]... \r\nRun interrupted by SIGINT!\r\n---\r\n\r\n\r\n"},
      {"SIGHUP while the message is written", SIGHUP, 11, 129,
       "Creating MSG [2:5020/2 -=> 2:5020/1]... \r\nRun interrupted by SIGHUP!\r\n---\r\n\r\n\r\n"},
#endif
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNode node(kControl);
    node.fs.AddFile("C:\\TMAIL\\CHAT.LOG",
                    DosLines({"--- 14/06 10:00 Chat with: A, 2:5020/2", "[A]", "typed", "[S]", "---"}));
    {
      support::InterruptionScope interruption;
      node.fs.InterruptAtWrite(c.write, c.signal);
      EXPECT_EQ(c.status, node.Run({"C:\\TMAIL\\T-MAIL.CTL", "14/06"}));
    }
    EXPECT_TRUE(node.Log().ends_with(c.log_end)) << node.Log();
    EXPECT_EQ(std::vector<std::string>{}, node.fs.FilesIn("C:\\TMAIL\\NETMAIL"));
    EXPECT_EQ(0, node.fs.AsideFiles());
    EXPECT_EQ(0, node.fs.ScratchFiles());
    // The console must be restored on this way out too, and an interruption is not reported as an
    // I/O failure.
    EXPECT_TRUE(node.console.finished());
    EXPECT_TRUE(node.console.io_failures().empty());
  }
}

// The log is the truth about the folder: a message put in place is in the
// log, and the disk has its name, before anything else happens.
TEST_F(ChatLogPassTest, EachMessageIsOnDiskBeforeItsSuccessLineAndTheLogLast) {
  SetChatLog({
      "--- 14/06 10:00 Chat with: A, 2:5020/2", "[A]", "typed", "[S]", "---",
      "--- 14/06 11:00 Chat with: B, 2:5020/3", "x", "[S]", "t", "---",
  });
  ASSERT_EQ(0, RunFor("14/06"));
  std::vector<std::string> steps;
  // The filter leaves out steps that have no part in this order, so other writes can be added
  // without changing the list. "Success!" is a write of its own because the Creating text went to
  // the log earlier, before the message was written.
  for (const std::string& step : node_.fs.journal()) {
    if (step.starts_with("publish") || step.starts_with("flush") || step.starts_with("sync") ||
        step == "write wfy.log: Success!\r\n") {
      steps.push_back(step);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"publish C:\\TMAIL\\NETMAIL\\1.msg", "flush C:\\TMAIL\\NETMAIL\\",
                                      "write wfy.log: Success!\r\n", "publish C:\\TMAIL\\NETMAIL\\2.msg",
                                      "flush C:\\TMAIL\\NETMAIL\\", "write wfy.log: Success!\r\n", "sync wfy.log"}),
            steps);
  EXPECT_EQ("sync wfy.log", node_.fs.journal().back());  // after the log's last line
}

// The log is readied for a message's line before the message is put in
// place: a full disk then stops the run with the message still aside.
TEST_F(ChatLogPassTest, ALogWithoutRoomForTheLineStopsTheRunBeforeTheMessageIsInPlace) {
  SetChatLog({"--- 14/06 10:00 Chat with: A, 2:5020/2", "[A]", "typed", "[S]", "---"});
  // The first reservation is the one for this message, made before it is published. The run stops
  // with 101, and the log ends in the open Creating text because no outcome follows it.
  node_.fs.FailReserve(1);
  EXPECT_EQ(101, RunFor("14/06"));
  EXPECT_EQ(std::vector<std::string>{"I/O error 101 (disk write error) writing wfy.log"}, node_.console.io_failures());
  EXPECT_EQ(std::vector<std::string>{}, Messages());
  EXPECT_EQ(0, node_.fs.AsideFiles());
  EXPECT_TRUE(node_.Log().ends_with("Creating MSG [2:5020/2 -=> 2:5020/1]... ")) << node_.Log();
}

TEST_F(ChatLogPassTest, AMessageInPlaceHasItsSuccessEvenWhenTheLogFailsThen) {
  const std::vector<std::string> kChatLog = {"--- 14/06 10:00 Chat with: A, 2:5020/2", "[A]", "typed", "[S]", "---"};
  FakeNode whole(kControl);
  whole.fs.AddFile("C:\\TMAIL\\CHAT.LOG", DosLines(kChatLog));
  ASSERT_EQ(0, whole.Run({"C:\\TMAIL\\T-MAIL.CTL", "14/06"}));
  int success_write = 0;
  std::vector<std::string> steps;
  // The undisturbed run finds which write is the success line by counting up to and including it,
  // and the second run fails exactly that one. Both runs must use the same chat log. The text
  // compared has to match the line exactly, or the count runs on to the last write.
  for (const std::string& step : whole.fs.journal()) {
    if (step.starts_with("write ")) ++success_write;
    if (step == "write wfy.log: Success!\r\n") break;
  }
  for (const std::string& step : whole.fs.journal()) {
    if (step.starts_with("reserve") || step.starts_with("publish") || step == "write wfy.log: Success!\r\n") {
      steps.push_back(step);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"reserve wfy.log: 512", "publish C:\\TMAIL\\NETMAIL\\1.msg",
                                      "write wfy.log: Success!\r\n"}),
            steps);

  SetChatLog(kChatLog);
  node_.fs.FailWrite(success_write);
  EXPECT_EQ(101, RunFor("14/06"));
  EXPECT_EQ(std::vector<std::string>{"1.msg"}, Messages());
  EXPECT_EQ(std::vector<std::string>{"I/O error 101 (disk write error) writing wfy.log"}, node_.console.io_failures());
  EXPECT_NE(std::string::npos, node_.console.text().find("]... Success!\n")) << node_.console.text();
  // The log could not take the line, so standard error gets it: the message is in the folder, and
  // its success must still be told.
  EXPECT_EQ(std::vector<std::string>{"  \xB3" "Creating MSG [2:5020/2 -=> 2:5020/1]... Success!"},
            node_.console.error_copies());
}

TEST_F(ChatLogPassTest, MessagePutInPlaceAsASignalArrivesIsLoggedBeforeTheInterruption) {
  SetChatLog({
      "--- 14/06 10:00 Chat with: A, 2:5020/2", "[A]", "typed", "[S]", "---",
      "--- 14/06 11:00 Chat with: B, 2:5020/3", "x", "[S]", "t", "---",
  });
  {
    support::InterruptionScope interruption;
    // The signal comes during the first publish. That message still gets its success line, the
    // interruption line follows, and the second chat gets no message. SignalName supplies the
    // platform's wording, so one expectation serves them all.
    node_.fs.InterruptAtPublish(SIGINT);
    EXPECT_EQ(128 + SIGINT, RunFor("14/06"));
  }
  EXPECT_TRUE(node_.Log().ends_with("Creating MSG [2:5020/2 -=> 2:5020/1]... Success!\r\nRun interrupted by " +
                                    platform::SignalName(SIGINT) + "!\r\n---\r\n\r\n\r\n"))
      << node_.Log();
  EXPECT_EQ(std::vector<std::string>{"1.msg"}, Messages());
  EXPECT_NE(std::string::npos, node_.console.text().find("Success!\n"));
  EXPECT_TRUE(node_.console.finished());
}

TEST_F(ChatLogPassTest, FailedFolderFlushLogsTheMessageThenStopsNamingTheFolder) {
  SetChatLog({"--- 14/06 10:00 Chat with: A, 2:5020/2", "[A]", "typed", "[S]", "---"});
  // The flush fails when the message already has its name in the folder, so Success is logged
  // first and the run then stops with 101. The log ends at that line, without "Done!" or the
  // closing "---".
  node_.fs.FailFolderFlush(platform::DosError::kDiskWriteError);
  EXPECT_EQ(101, RunFor("14/06"));
  EXPECT_TRUE(node_.Log().ends_with("Creating MSG [2:5020/2 -=> 2:5020/1]... Success!\r\n")) << node_.Log();
  EXPECT_EQ(std::vector<std::string>{"I/O error 101 (disk write error) flushing C:\\TMAIL\\NETMAIL"},
            node_.console.io_failures());
  EXPECT_EQ(std::vector<std::string>{"1.msg"}, Messages());
  EXPECT_EQ("sync wfy.log", node_.fs.journal().back());  // the stop flushes the log too
}

// A signal that arrives while the run is ending no longer changes it: the
// log's last lines and the console's restore are done, and the signal is
// kept for the process to end by.
TEST(ChatLogPass, SignalAtTheLogsLastLineLeavesTheEndWhole) {
  const std::vector<std::string> kChatLog = {"--- 14/06 11:00 Chat with: B, 2:5020/3", "x", "[S]", "t", "---"};
  FakeNode whole(kControl);
  whole.fs.AddFile("C:\\TMAIL\\CHAT.LOG", DosLines(kChatLog));
  ASSERT_EQ(0, whole.Run({"C:\\TMAIL\\T-MAIL.CTL", "14/06"}));
  int writes = 0;
  for (const std::string& step : whole.fs.journal()) writes += step.starts_with("write ");

  FakeNode node(kControl);
  node.fs.AddFile("C:\\TMAIL\\CHAT.LOG", DosLines(kChatLog));
  support::InterruptionScope interruption;
  // The signal is armed at the run's last write, when nothing is left to stop: the status stays 0,
  // not 130, the log is as long as in the undisturbed run, and the signal can still be read
  // afterwards.
  node.fs.InterruptAtWrite(writes, SIGINT);  // the last empty line of the log
  EXPECT_EQ(0, node.Run({"C:\\TMAIL\\T-MAIL.CTL", "14/06"}));
  EXPECT_EQ(whole.Log().size(), node.Log().size());
  EXPECT_TRUE(node.Log().ends_with("Success!\r\nDone!\r\n---\r\n\r\n\r\n")) << node.Log();
  EXPECT_TRUE(node.console.finished());
  EXPECT_EQ(SIGINT, platform::InterruptionSignal());
}

TEST_F(ChatLogPassTest, UnreadableChatLogEndsTheRunWithItsErrorNumber) {
  SetChatLog({"--- 14/06 10:00 Chat with: A, 2:5020/2"});
  // An I/O error of the disk, as the hosts report a failed read.
  node_.fs.FailRead("C:\\TMAIL\\CHAT.LOG", platform::IoStatus::WhileReading(platform::DosError::kDiskWriteError));
  EXPECT_EQ(100, RunFor("14/06"));
  ASSERT_EQ(1u, node_.console.io_failures().size());
  EXPECT_EQ("I/O error 100 (disk read error) reading C:\\TMAIL\\CHAT.LOG", node_.console.io_failures()[0]);
  EXPECT_TRUE(node_.console.finished());  // the terminal is left usable
  EXPECT_EQ(std::string::npos, node_.Log().find("Done!"));
}

TEST_F(ChatLogPassTest, FailedCloseOfTheChatLogEndsTheRun) {
  // The sole header is on the last line, so there is no chat to post; the close is checked all the
  // same, and its error number 103 becomes the exit status.
  SetChatLog({"--- 14/06 10:00 Chat with: A, 2:5020/2"});
  node_.fs.FailClose("C:\\TMAIL\\CHAT.LOG", platform::DosError::kFileNotOpen);
  EXPECT_EQ(103, RunFor("14/06"));
  EXPECT_EQ(std::vector<std::string>{"I/O error 103 (file not open) closing C:\\TMAIL\\CHAT.LOG"},
            node_.console.io_failures());
  EXPECT_EQ(std::string::npos, node_.Log().find("Done!"));
}

TEST_F(ChatLogPassTest, FailedTranscriptWriteLeavesNoTemporaryFile) {
  // Transcripts stay in memory up to a megabyte; a longer one goes to the
  // temporary file.
  std::vector<std::string> lines = {"--- 14/06 10:00 Chat with: A, 2:5020/2", "[A]"};
  // 1100 lines of 1000 bytes make 1,100,000 bytes, more than a megabyte of 1,048,576, so the
  // transcript cannot stay in memory. With fewer or shorter lines, write 7 would no longer be one
  // to the temporary file.
  lines.insert(lines.end(), 1100, std::string(1000, 'x'));
  lines.insert(lines.end(), {"[S]", "---"});
  SetChatLog(lines);
  // Six log writes come first: creation header, two header lines, the alias
  // line and the two halves of the search line.
  node_.fs.FailWrite(7);
  EXPECT_EQ(101, RunFor("14/06"));
  ASSERT_EQ(1u, node_.console.io_failures().size());
  EXPECT_EQ("I/O error 101 (disk write error) writing $$$.$$$", node_.console.io_failures()[0]);
  EXPECT_FALSE(node_.fs.Has("$$$.$$$"));
  EXPECT_EQ(0, node_.fs.ScratchFiles());
}

class ChatLogListTest : public ChatLogPassTest {
 protected:
  // Two Chat_Log values, a bare name and a full path, cover both ways ChatLogPathOf forms a path.
  // ALIASES.TXT is named but not created here, so a test that wants aliases adds the file itself.
  ChatLogListTest()
      : ChatLogPassTest({"SysOp S", "Mail_In C:\\TMAIL\\NETMAIL", "Address 2:5020/1", "Chat_Log MISSING.LOG",
                         "Chat_Log C:\\LOGS\\CHAT2.LOG", "AddressAliases ALIASES.TXT"}) {}
};

// An absent log costs one line and no error: the status is 0 and the loop goes on to the second
// occurrence. The alias file is absent too, which takes a different branch of SettleAliases than
// kControl does.
TEST_F(ChatLogListTest, MissingLogIsReportedAndTheNextIsRead) {
  node_.fs.AddFile("C:\\LOGS\\CHAT2.LOG", DosLines({"--- 14/06 10:00 Chat with: A, 2:5020/2", "x", "[a]", "t", "---"}));
  ASSERT_EQ(0, RunFor("14/06"));
  EXPECT_EQ(1u, Messages().size());
  EXPECT_NE(std::string::npos, node_.Log().find("Address aliases file not found! Address aliases not used!\r\n"
                                                "Searching for C:\\TMAIL\\MISSING.LOG... Not Found!\r\n"
                                                "Searching for C:\\LOGS\\CHAT2.LOG... OK!\r\n"));
}

// In a line of the alias file the first address replaces the second, and the text after them is
// ignored. The partner 2:5020/2 becomes 2:463/99, shown without its domain; the own 2:5020/1 then
// shares just the zone with it.
TEST_F(ChatLogListTest, AliasReplacesThePartnersAddress) {
  node_.fs.AddFile("C:\\TMAIL\\ALIASES.TXT", DosLines({"  2:463/99@fidonet\t2:5020/2   old address"}));
  node_.fs.AddFile("C:\\LOGS\\CHAT2.LOG", DosLines({"--- 14/06 10:00 Chat with: A, 2:5020/2", "x", "[a]", "t", "---"}));
  ASSERT_EQ(0, RunFor("14/06"));
  EXPECT_NE(std::string::npos, node_.console.text().find("  AddressAliases: C:\\TMAIL\\ALIASES.TXT\n"));
  EXPECT_NE(std::string::npos, node_.Log().find("Creating MSG [2:463/99 -=> 2:5020/1]... Success!"));
  EXPECT_NE(std::string::npos, node_.console.text().find("AKA... Found! Zone match only.\n"));
}

// The pass stops at its first look for Chat_Log, before the loop. The log still gets its closing
// lines but no "Done!", which tells this end from that of a complete run.
TEST(ChatLogPass, NoChatLogIsAFatalStop) {
  FakeNode node({"SysOp S", "Mail_In C:\\TMAIL\\NETMAIL", "Address 2:5020/1"});
  ASSERT_EQ(1, node.Run({"C:\\TMAIL\\T-MAIL.CTL", "14/06"}));
  EXPECT_NE(std::string::npos,
            node.Log().find("Cannot find valid \"Chat_Log\" variable in t-mail control file!\r\n---\r\n\r\n\r\n"));
  EXPECT_EQ(std::string::npos, node.Log().find("Done!"));
}

}  // namespace
}  // namespace wfy::run
