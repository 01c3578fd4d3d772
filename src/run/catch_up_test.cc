/*
 * Runs the whole program against a made-up node held in memory and reads back what a run leaves
 * behind: messages, ledger, log entry and exit status. Most tests build a `Node`, call its `Run`,
 * then move the time with `At` or change a log before running again, so one `Node` stands for the
 * node's disk across several nights. The file system and ledger carry over between such runs,
 * which is how the tests see that a chat is posted once and that the windows move. The helpers
 * below build chat text and pick the ledger and the messages apart by their exact layout. The last
 * tests call the pure window and quiet-time functions directly, with dates at their limits.
 */
#include "run/catch_up.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "netmail/msg_header.h"
#include "platform/interruption.h"
#include "run/run_sequence.h"
#include "support/fake_host.h"
#include "support/node_fixture.h"
#include "support/recording_console.h"

namespace wfy::run {
namespace {

using clock::Day;
using platform::DateTime;
using support::DosLines;

// The ledger and its lock file lie in the control file's folder. CHAT.LOG is named without a
// folder in the control file and resolved against that same folder, so the log entry shows the
// full path while the ledger keeps the short name.
constexpr const char* kNodeControl = "C:\\TMAIL\\T-MAIL.CTL";
constexpr const char* kLedgerPath = "C:\\TMAIL\\WFYSENT.DAT";
constexpr const char* kLockPath = "C:\\TMAIL\\WFYSENT.LCK";
constexpr const char* kLogPath = "C:\\TMAIL\\CHAT.LOG";
constexpr const char* kOldLogPath = "C:\\TMAIL\\OLD\\CHAT.LOG";
constexpr const char* kInboundPath = "C:\\TMAIL\\NETMAIL";

Day Ymd(int year, unsigned month, unsigned day) {
  return Day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}

// A chat that the rule posts: a note, then the caller typed `words`; with
// its end line unless `ended` is false.
std::string Chat(const std::string& day, const std::string& time, const std::string& partner,
                 const std::string& words, bool ended = true) {
  // The header gives day and month but no year; the run has to work the year out from the log.
  // `words` gets a line of its own, which `Posted` relies on.
  std::vector<std::string> lines = {"--- " + day + " " + time + " Chat with: " + partner + ", 2:5020/2",
                                    " * Chat requested by " + partner, "[" + partner + "]", words};
  // The end line repeats the start's day and time, so the chat ends in the minute it began. What
  // matters to the run is that the line is there.
  if (ended) lines.push_back("--- " + day + " " + time + " end of chat");
  return DosLines(lines);
}

// A node with two chat logs: C:\TMAIL\CHAT.LOG and C:\TMAIL\OLD\CHAT.LOG.
struct Node {
  support::FakeFileSystem fs;
  support::FakeClock clock;
  support::RecordingConsole console;

  // The file system gets its time before the files are added, so that they are stamped `now`; the
  // years of the chats depend on the stamp of the log. OLD\CHAT.LOG is named in the control file
  // but not created, so a run reports it as not found unless a test adds it.
  explicit Node(DateTime now, const std::string& chats = "") : clock(now) {
    fs.SetNow(now);
    fs.AddFolder(kInboundPath);
    fs.AddFile("C:\\TMAIL\\t-mail.lng", support::LanguageFileBytes());
    fs.AddFile(kNodeControl, DosLines({"SysOp Sergey Sysop", "Mail_In C:\\TMAIL\\NETMAIL", "Address 2:5020/1",
                                   "Chat_Log CHAT.LOG", "Chat_Log C:\\TMAIL\\OLD\\CHAT.LOG"}));
    // Empty `chats` means that there is no CHAT.LOG at all, not an empty one. A test that needs an
    // empty log adds it itself.
    if (!chats.empty()) fs.AddFile(kLogPath, chats);
  }
  // The next run's moment; files written from now on get it as their time.
  void At(DateTime now) {
    // Both must move together: the clock tells the run what today is, the file system stamps the
    // files written. If they differed, a log changed "now" would carry an old time.
    clock.Set(now);
    fs.SetNow(now);
  }
  // Returns the program's exit status. Files stay in `fs` from one call to the next, so a second
  // call meets the ledger and messages of the first.
  int Run(const std::vector<std::string>& args = {kNodeControl, "new"}) {
    platform::SimulateInterruption(0);  // each run starts as a fresh process
    return RunWordferry({fs, console, clock}, args);
  }
  std::string Log() const { return fs.Contents("wfy.log"); }
  std::string Ledger() const { return fs.Contents(kLedgerPath); }
  // The log's entry of the last run.
  std::string LastEntry() const {
    // An entry is taken to begin at its "Today: " line. At least one run must have written such a
    // line: without it `rfind` gives npos and `substr` throws.
    const std::string log = Log();
    return log.substr(log.rfind("Today: "));
  }
  // Each message's text after its header, in number order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> names = fs.FilesIn(kInboundPath);
    // The folder may also hold LASTREAD, which has no number for the sort below to read.
    std::erase_if(names, [](const std::string& name) { return !name.ends_with(".msg"); });
    // Sorted by value, as by text "10.msg" would come before "2.msg". `std::stoi` stops at the
    // dot, and throws for a name that does not begin with a number.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
    std::vector<std::string> texts;
    for (const std::string& name : names) {
      texts.push_back(fs.Contents(std::string(kInboundPath) + "\\" + name).substr(netmail::kMsgHeaderSize));
    }
    return texts;
  }
  // The header's date text of message `number` ("14 Jun 26  09:15:00").
  std::string MessageDate(int number) const {
    // The date text begins at byte 144 of the header and is 19 characters long: 9 for the day,
    // month and year, 2 spaces, 8 for the time.
    return fs.Contents(std::string(kInboundPath) + "\\" + std::to_string(number) + ".msg").substr(144, 19);
  }
};

// Searches on from one character after each match, so matches that share characters all count.
// `Posted` needs this: two neighbouring lines share the CR LF between them.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// How many chat lines of a ledger are in `state`.
// Where each chat line's state begins: "chat <day> <fingerprint> <state>",
// the day and the fingerprint of fixed widths.
std::vector<std::size_t> ChatStates(const std::string& ledger) {
  // The positions come out in rising order. A chat line is known by the CR LF before it, so one at
  // the very start of the text would be missed; the "format 1" line ahead of them prevents that.
  std::vector<std::size_t> states;
  for (std::size_t at = ledger.find("\r\nchat "); at != std::string::npos; at = ledger.find("\r\nchat ", at + 1)) {
    // Skips 2 characters for the CR LF, 5 for "chat ", 11 for a day such as "2026-06-14 " and 17
    // for the 16 digits of the fingerprint and a space: 35 in all. A change of the ledger's line
    // layout must be followed here.
    states.push_back(at + 2 + 5 + 11 + 17);
  }
  return states;
}

// Counts the chat lines whose state is exactly `state`. The space added to it makes the whole word
// match, not just its beginning.
int LedgerChats(const std::string& ledger, const std::string& state) {
  int n = 0;
  for (std::size_t at : ChatStates(ledger)) n += ledger.compare(at, state.size() + 1, state + " ") == 0;
  return n;
}

// The ledger with every chat posted turned back to pending in the netmail
// folder, as a run killed before its end leaves it.
std::string AllPending(std::string ledger) {
  const std::vector<std::size_t> states = ChatStates(ledger);
  // Goes from the last chat to the first, because each replacement changes the length of the text
  // and would shift the positions of all later chats.
  for (auto it = states.rbegin(); it != states.rend(); ++it) {
    if (ledger.compare(*it, 7, "posted ") != 0) continue;
    const std::size_t time_end = ledger.find(' ', *it + 7);
    const std::size_t message_end = ledger.find(' ', time_end + 1);
    ledger.replace(time_end + 1, message_end - time_end - 1, "C:\\TMAIL\\NETMAIL\\");
    // Done after the path is replaced: "pending" is one character longer than "posted", so doing
    // it first would make `time_end` and `message_end` wrong.
    ledger.replace(*it, 6, "pending");
  }
  return ledger;
}

// How many messages hold `words`.
int Posted(const Node& node, const std::string& words) {
  int n = 0;
  // Matches `words` as a complete line, so that "day 1" would not be found in "day 14". It adds up
  // every such line, so a message holding the line twice counts as two.
  for (const std::string& text : node.Messages()) n += Count(text, "\r\n" + words + "\r\n");
  return n;
}

// The closing lines of a run's entry. Callers add the "---" and blank lines that follow and
// compare with `ends_with`, which also proves that nothing was written after them.
std::string Counts(int posted, int already, int waiting, int not_written) {
  return "Chats posted: " + std::to_string(posted) + ", already posted: " + std::to_string(already) +
         ", waiting: " + std::to_string(waiting) + ", not written: " + std::to_string(not_written) + ".\r\nDone!\r\n";
}

// Neither log is in a ledger yet, so both windows begin yesterday, on 14 June. The chat of the
// 13th lies before that and appears in none of the four counts.
TEST(CatchUp, TheFirstRunPostsYesterdayAndTodayAndASecondRunNothing) {
  Node node({2026, 6, 15, 8, 5, 0}, Chat("13/06", "19:42", "Old Caller", "from the 13th") +
                                        Chat("14/06", "09:15", "Pavel Orlov", "morning of the 14th") +
                                        Chat("14/06", "20:05", "Irina Sokolova", "evening of the 14th") +
                                        Chat("15/06", "08:00", "Pavel Orlov", "morning of the 15th"));
  ASSERT_EQ(0, node.Run()) << node.console.text();
  EXPECT_EQ(0, Posted(node, "from the 13th"));
  EXPECT_EQ(1, Posted(node, "morning of the 14th"));
  EXPECT_EQ(1, Posted(node, "evening of the 14th"));
  EXPECT_EQ(1, Posted(node, "morning of the 15th"));
  // The message carries the time the chat began, not the 08:05 of the run.
  EXPECT_EQ("14 Jun 26  09:15:00", node.MessageDate(1));
  const std::string entry = node.LastEntry();
  EXPECT_NE(std::string::npos, entry.find("Ledger of posted chats: C:\\TMAIL\\WFYSENT.DAT\r\n")) << entry;
  EXPECT_NE(std::string::npos, entry.find("Searching for C:\\TMAIL\\CHAT.LOG... OK!\r\n"
                                          "  Posting its chats of 14/06/2026 to 15/06/2026:\r\n"))
      << entry;
  EXPECT_NE(std::string::npos, entry.find("Searching for C:\\TMAIL\\OLD\\CHAT.LOG... Not Found!\r\n"
                                          "  Its chats from 14/06/2026 on are posted once it is found.\r\n"))
      << entry;
  EXPECT_EQ(3, Count(entry, "... Success!\r\n"));
  EXPECT_TRUE(entry.ends_with(Counts(3, 0, 0, 0) + "---\r\n\r\n\r\n")) << entry;
  const std::string ledger = node.Ledger();
  // Logs stand in the ledger as the control file spells them and in its order. The log that was
  // not found gets a first day too, so that its chats from the 14th on are not lost when it turns
  // up.
  EXPECT_NE(std::string::npos, ledger.find("\r\nlog 2026-06-14 CHAT.LOG\r\nlog 2026-06-14 C:\\TMAIL\\OLD\\CHAT.LOG\r\n"))
      << ledger;
  EXPECT_NE(std::string::npos, ledger.find(" posted 09:15 C:\\TMAIL\\NETMAIL\\1.msg Pavel Orlov\r\n")) << ledger;
  EXPECT_EQ(3, Count(ledger, "\r\nchat 2026-06-1"));

  node.At({2026, 6, 15, 8, 10, 0});
  ASSERT_EQ(0, node.Run());
  EXPECT_EQ(3u, node.Messages().size());
  // The three chats are still in the window, since the later of 14 June and seven days back (8
  // June) is 14 June. The ledger alone keeps them from being posted again.
  EXPECT_TRUE(node.LastEntry().ends_with(Counts(0, 3, 0, 0) + "---\r\n\r\n\r\n")) << node.LastEntry();
  EXPECT_EQ(0, Count(node.LastEntry(), "Creating MSG"));
  EXPECT_EQ(0, node.fs.LocksHeld());
}

// The first run leaves the window at 14 June, so eight days without a run lose nothing: the next
// one covers the 14th to the 23rd. The chat of the 14th is met again and must not be posted twice.
TEST(CatchUp, AMissedWeekIsPostedByTheNextRun) {
  Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "10:00", "Caller", "day 14"));
  ASSERT_EQ(0, node.Run());
  std::string log = node.fs.Contents(kLogPath);
  for (int day = 15; day <= 22; ++day) log += Chat(std::to_string(day) + "/06", "10:00", "Caller", "day " + std::to_string(day));
  // The time moves before the log is replaced, so that the log is stamped 23 June, later than its
  // newest chat.
  node.At({2026, 6, 23, 0, 15, 0});
  node.fs.AddFile(kLogPath, log);
  ASSERT_EQ(0, node.Run());
  for (int day = 14; day <= 22; ++day) EXPECT_EQ(1, Posted(node, "day " + std::to_string(day))) << day;
  EXPECT_NE(std::string::npos, node.LastEntry().find("  Posting its chats of 14/06/2026 to 23/06/2026:"));
  // The window now begins a week back.
  EXPECT_NE(std::string::npos, node.Ledger().find("\r\nlog 2026-06-16 CHAT.LOG\r\n")) << node.Ledger();
}

// A window moves on only when its log was read. OLD\CHAT.LOG stays at 31 May, the day before the
// first run, through 21 runs without it.
TEST(CatchUp, ALogMissingForThreeWeeksIsPostedWhenItComesBack) {
  Node node({2026, 6, 1, 0, 15, 0});
  node.fs.AddFile(kLogPath, "");
  for (int night = 1; night <= 21; ++night) {
    ASSERT_EQ(0, node.Run());
    // The loop runs the program on 1 to 21 June and leaves the clock at the 22nd for the last run.
    // The month can be fixed at 6 because all these days lie in June.
    const Day day = clock::DaysAfter(Ymd(2026, 6, 1), night);
    node.At({2026, 6, static_cast<int>(static_cast<unsigned>(day.day())), 0, 15, 0});
  }
  // Had the missing log's window moved like that of a read one, it would begin on 14 June by now,
  // and the chats of 31 May and 2 June would be passed over.
  EXPECT_NE(std::string::npos, node.Ledger().find("\r\nlog 2026-05-31 C:\\TMAIL\\OLD\\CHAT.LOG\r\n")) << node.Ledger();
  // The share is mounted again: its chats since the first night are there.
  node.fs.AddFile(kOldLogPath, Chat("31/05", "10:00", "Caller", "before the first night") +
                               Chat("02/06", "10:00", "Caller", "on the 2nd") + Chat("20/06", "10:00", "Caller", "on the 20th"));
  ASSERT_EQ(0, node.Run());
  EXPECT_EQ(1, Posted(node, "before the first night"));
  EXPECT_EQ(1, Posted(node, "on the 2nd"));
  EXPECT_EQ(1, Posted(node, "on the 20th"));
}

TEST(CatchUp, AChatNotWrittenIsPostedByTheNextRun) {
  Node node({2026, 6, 15, 8, 5, 0}, Chat("14/06", "09:15", "Pavel Orlov", "the one not written"));
  // The length is given because these are two raw bytes, not text; in the second value below, the
  // zero byte would otherwise end the string.
  node.fs.AddFile("C:\\TMAIL\\NETMAIL\\LASTREAD", std::string("\xFF\xFF", 2));  // no number is left
  EXPECT_EQ(1, node.Run());
  EXPECT_TRUE(node.LastEntry().ends_with(Counts(0, 0, 0, 1) + "---\r\n\r\n\r\n")) << node.LastEntry();
  // A chat that could not be written leaves no line in the ledger, not even a pending one. A line
  // left here could make the next run take the chat for posted.
  EXPECT_EQ(std::string::npos, node.Ledger().find("\r\nchat ")) << node.Ledger();
  EXPECT_EQ(1u, node.console.error_copies().size());

  // A week later, the sysop has made room: the chat is still in the window.
  node.fs.AddFile("C:\\TMAIL\\NETMAIL\\LASTREAD", std::string("\x05\x00", 2));
  node.At({2026, 6, 25, 0, 15, 0});
  EXPECT_EQ(0, node.Run());
  EXPECT_EQ(1, Posted(node, "the one not written"));
}

// The ledger knows a chat by its day and fingerprint, not by the log it was read from. The two
// chats that moved to the old log therefore count as already posted, and just the one in the new
// log is written.
TEST(CatchUp, ARotatedLogIsNotPostedAgain) {
  Node node({2026, 6, 15, 0, 15, 0},
            Chat("14/06", "09:15", "Pavel Orlov", "before the rotation") + Chat("14/06", "10:00", "Olga", "another"));
  node.fs.AddFile(kOldLogPath, Chat("01/06", "10:00", "Someone", "long ago"));
  ASSERT_EQ(0, node.Run());
  ASSERT_EQ(2u, node.Messages().size());
  // CHAT.LOG becomes the old log, and the mailer begins a new one.
  node.fs.AddFile(kOldLogPath, node.fs.Contents(kLogPath));
  node.fs.AddFile(kLogPath, Chat("15/06", "10:00", "Pavel Orlov", "after the rotation"));
  node.At({2026, 6, 16, 0, 15, 0});
  ASSERT_EQ(0, node.Run());
  EXPECT_EQ(1, Posted(node, "before the rotation"));
  EXPECT_EQ(1, Posted(node, "after the rotation"));
  EXPECT_EQ(0, Posted(node, "long ago"));
  EXPECT_TRUE(node.LastEntry().ends_with(Counts(1, 2, 0, 0) + "---\r\n\r\n\r\n")) << node.LastEntry();
}

TEST(CatchUp, AChatCopiedIntoTwoLogsIsPostedOnce) {
  const std::string chat = Chat("14/06", "09:15", "Pavel Orlov", "copied");
  Node node({2026, 6, 15, 0, 15, 0}, chat);
  // Changes the end of the last line alone; the lines before it keep their CR LF. The copy must
  // still be known as the same chat.
  node.fs.AddFile(kOldLogPath, chat.substr(0, chat.size() - 2) + "\n");  // its CR LF turned into LF, too
  ASSERT_EQ(0, node.Run());
  EXPECT_EQ(1, Posted(node, "copied"));
  // The second copy counts as already posted within the same run, so a chat posted from one log
  // has to be known before the next log's chats are posted.
  EXPECT_TRUE(node.LastEntry().ends_with(Counts(1, 1, 0, 0) + "---\r\n\r\n\r\n")) << node.LastEntry();
}

TEST(CatchUp, LfLineEndsAndAnEndMarkBeforeAHeaderLoseNoChat) {
  std::string log = Chat("14/06", "09:15", "Pavel Orlov", "lines ended by LF");
  // Erasing the CR leaves `at` on the LF, so the search can go on from there without a step
  // forward.
  for (std::size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at)) log.erase(at, 1);
  // The end mark stands directly before the "---" of the header, on the same line. A reader that
  // stopped at the mark, or wanted the dashes at the line's very start, would lose the second
  // chat.
  log += "\x1A" + Chat("14/06", "10:00", "Olga", "after an end mark");
  Node node({2026, 6, 15, 0, 15, 0}, log);
  ASSERT_EQ(0, node.Run());
  EXPECT_EQ(1, Posted(node, "lines ended by LF"));
  EXPECT_EQ(1, Posted(node, "after an end mark"));
}

// Years are counted back from the log's time of last change. With a log last changed on 1 January
// 2027, "01/01" is 2027 and the "31/12" before it 2026. In the idle log, last changed in July
// 2025, "14/06" is 2025; taken from today's year it would be yesterday and wrongly posted. A step
// back of one day, as from "15/06" to "14/06", must not count as a change of year, or the chat
// before it would fall out of the window.
TEST(CatchUp, ChatsTakeTheirYearsFromTheLog) {
  const struct {
    const char* name;
    DateTime now;
    std::string log;
    DateTime log_time;
    // In the order of the message numbers, with one entry in `dates` for each; an empty list means
    // that the run posts nothing.
    std::vector<std::string> posted;
    std::vector<std::string> dates;  // of messages 1, 2, ...
  } kCases[] = {
      {"across New Year",
       {2027, 1, 1, 0, 15, 0},
       Chat("31/12", "23:50", "A", "last of the year") + Chat("01/01", "00:05", "B", "first of the year"),
       {2027, 1, 1, 0, 6, 0},
       {"last of the year", "first of the year"},
       {"31 Dec 26  23:50:00", "01 Jan 27  00:05:00"}},
      {"a leap day",
       {2028, 3, 1, 0, 15, 0},
       Chat("29/02", "12:00", "A", "leap day") + Chat("01/03", "00:01", "B", "after it"),
       {2028, 3, 1, 0, 2, 0},
       {"leap day", "after it"},
       {"29 Feb 28  12:00:00", "01 Mar 28  00:01:00"}},
      {"three years of one day",
       {2026, 6, 15, 0, 15, 0},
       Chat("14/06", "10:00", "A", "2024") + Chat("20/12", "10:00", "A", "winter") + Chat("14/06", "10:00", "A", "2025") +
           Chat("20/12", "10:00", "A", "winter") + Chat("14/06", "10:00", "A", "2026"),
       {2026, 6, 14, 10, 5, 0},
       {"2026"},
       {"14 Jun 26  10:00:00"}},
      {"a log idle for eleven months",
       {2026, 6, 15, 0, 15, 0},
       Chat("14/06", "10:00", "A", "a year ago") + Chat("14/07", "10:00", "A", "eleven months ago"),
       {2025, 7, 14, 10, 5, 0},
       {},
       {}},
      {"a clock set back a day inside the log",
       {2026, 6, 15, 0, 15, 0},
       Chat("15/06", "00:05", "A", "before") + Chat("14/06", "23:58", "B", "set back") + Chat("15/06", "00:10", "C", "after"),
       {2026, 6, 15, 0, 11, 0},
       {"before", "set back", "after"},
       {"15 Jun 26  00:05:00", "14 Jun 26  23:58:00", "15 Jun 26  00:10:00"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Node node(c.now, c.log);
    // Replaces the stamp that `Node` gave the log, which would be the time of the run.
    node.fs.SetModified(kLogPath, c.log_time);
    ASSERT_EQ(0, node.Run()) << node.console.text();
    std::vector<std::string> messages = node.Messages();
    // Ends the test on a wrong number of messages, as the loop below uses the same index for all
    // three lists.
    ASSERT_EQ(c.posted.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      EXPECT_NE(std::string::npos, messages[i].find("\r\n" + c.posted[i] + "\r\n")) << i;
      EXPECT_EQ(c.dates[i], node.MessageDate(static_cast<int>(i + 1)));
    }
  }
}

// A first day in the future would give an empty window. It is set to seven days before today, 8
// June, rather than to yesterday as for a new log, so the chat of 10 June is still posted.
TEST(CatchUp, AFirstDayAfterTodayIsMovedBackAWeek) {
  Node node({2026, 6, 15, 0, 15, 0}, Chat("10/06", "10:00", "A", "in the last week") +
                                         Chat("14/06", "10:00", "A", "yesterday"));
  node.fs.AddFile(kLedgerPath, "format 1\r\nlog 2027-06-16 CHAT.LOG\r\n");
  ASSERT_EQ(0, node.Run());
  EXPECT_NE(std::string::npos,
            node.LastEntry().find("The window of C:\\TMAIL\\CHAT.LOG began on 16/06/2027, after today: is the clock "
                                  "right? It now begins on 08/06/2026.\r\n"))
      << node.LastEntry();
  EXPECT_EQ(1, Posted(node, "in the last week"));
  EXPECT_EQ(1, Posted(node, "yesterday"));
}

// The chat of 20 June in the ledger is later than today, 15 June, which is what tells the run that
// the clock was set back. Until that is over, the first day stays at 2025-01-01 although it is 530
// days back, and the chat of 2024 is kept: dropping by a wrong date could make a later run post
// old chats again.
TEST(CatchUp, AClockSetBackBelowTheNewestChatDropsAndMovesNothing) {
  Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "10:00", "A", "yesterday"));
  const std::string ledger =
      "format 1\r\nlog 2025-01-01 CHAT.LOG\r\n"
      "chat 2024-01-01 0000000000000001 posted 10:00 C:\\TMAIL\\NETMAIL\\1.msg Very Old\r\n"
      "chat 2026-06-20 0000000000000002 posted 10:00 C:\\TMAIL\\NETMAIL\\2.msg From The Future\r\n";
  node.fs.AddFile(kLedgerPath, ledger);
  ASSERT_EQ(0, node.Run());
  EXPECT_NE(std::string::npos,
            node.LastEntry().find("The ledger holds chats of days up to 20/06/2026, after today (15/06/2026): is the "
                                  "clock right? Nothing is dropped from it.\r\n"))
      << node.LastEntry();
  EXPECT_NE(std::string::npos, node.Ledger().find("\r\nlog 2025-01-01 CHAT.LOG\r\n")) << node.Ledger();
  EXPECT_NE(std::string::npos, node.Ledger().find("Very Old")) << node.Ledger();
  EXPECT_EQ(1, Posted(node, "yesterday"));

  // With the clock right again, old chats go and the window moves on.
  node.At({2026, 6, 21, 0, 15, 0});
  // Today is now past the newest chat in the ledger, so the usual rules hold again. The window
  // begins seven days back, on 14 June, and the chat of 2024 lies before every window and goes.
  ASSERT_EQ(0, node.Run());
  EXPECT_EQ(std::string::npos, node.Ledger().find("Very Old")) << node.Ledger();
  EXPECT_NE(std::string::npos, node.Ledger().find("\r\nlog 2026-06-14 CHAT.LOG\r\n")) << node.Ledger();
}

// GONE.LOG is in the ledger but not in the control file, so no read ever moves its window. The
// limit of 366 days does it instead, from 2024-01-01 to 2025-06-14. Chats before that day can go;
// without the limit, the old first day would keep them all.
TEST(CatchUp, ALogNoLongerNamedKeepsNoChatInTheLedgerForEver) {
  Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "10:00", "A", "yesterday"));
  node.fs.AddFile(kLedgerPath,
                  "format 1\r\nlog 2024-01-01 GONE.LOG\r\n"
                  "chat 2024-06-01 0000000000000001 posted 10:00 C:\\TMAIL\\NETMAIL\\1.msg Two Years Ago\r\n"
                  "chat 2025-07-01 0000000000000002 posted 10:00 C:\\TMAIL\\NETMAIL\\2.msg Within The Year\r\n");
  ASSERT_EQ(0, node.Run());
  EXPECT_NE(std::string::npos, node.Ledger().find("\r\nlog 2025-06-14 GONE.LOG\r\n")) << node.Ledger();
  EXPECT_EQ(std::string::npos, node.Ledger().find("Two Years Ago")) << node.Ledger();
  EXPECT_NE(std::string::npos, node.Ledger().find("Within The Year")) << node.Ledger();
}

// 366 days before 15 June 2026 is 14 June 2025. From 26 May to that day are 5 days to the end of
// May and 14 in June, the 19 named in the message.
TEST(CatchUp, MoreThanAYearBackIsPassedOver) {
  Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "10:00", "A", "yesterday"));
  node.fs.AddFile(kLedgerPath, "format 1\r\nlog 2025-05-26 CHAT.LOG\r\n");
  ASSERT_EQ(0, node.Run());
  EXPECT_NE(std::string::npos,
            node.LastEntry().find("More than 366 days to post from C:\\TMAIL\\CHAT.LOG: the 19 days before "
                                  "14/06/2025 are passed over.\r\n"))
      << node.LastEntry();
}

TEST(CatchUp, AChatInProgressWaitsUntilItHasEnded) {
  // The caller still types after midnight: no end line yet.
  Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "23:50", "Pavel Orlov", "first words", false));
  // A chat that waits is no failure: the exit status stays 0, and the chat is counted as waiting.
  ASSERT_EQ(0, node.Run());
  EXPECT_EQ(0u, node.Messages().size());
  EXPECT_TRUE(node.LastEntry().ends_with(Counts(0, 0, 1, 0) + "---\r\n\r\n\r\n")) << node.LastEntry();

  // Its end line comes: posted whole, and the window held its day.
  node.At({2026, 6, 23, 0, 15, 0});
  // The end line is of 15 June, yet the chat belongs to the 14th, the day in its header, and the
  // message is dated by its start.
  node.fs.AddFile(kLogPath, node.fs.Contents(kLogPath) + DosLines({"last words", "--- 15/06 00:20 end of chat"}));
  ASSERT_EQ(0, node.Run());
  ASSERT_EQ(1u, node.Messages().size());
  EXPECT_NE(std::string::npos, node.Messages()[0].find("\r\nfirst words\r\nlast words\r\n"));
  EXPECT_EQ("14 Jun 26  23:50:00", node.MessageDate(1));
}

// The quiet hour is counted from when a run first saw the log with this size and time, here 00:15,
// and not from the 23:58 of the file itself.
TEST(CatchUp, AChatWithoutItsEndLineIsPostedOnceTheLogIsQuietForAnHour) {
  Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "23:50", "Pavel Orlov", "the mailer crashed", false));
  node.fs.SetModified(kLogPath, {2026, 6, 14, 23, 58, 0});
  ASSERT_EQ(0, node.Run());
  node.At({2026, 6, 15, 1, 14, 0});  // less than an hour after the first run saw it
  ASSERT_EQ(0, node.Run());
  EXPECT_EQ(0u, node.Messages().size());
  EXPECT_TRUE(node.LastEntry().ends_with(Counts(0, 0, 1, 0) + "---\r\n\r\n\r\n")) << node.LastEntry();
  // Exactly 60 minutes after the first run, which is enough. The run at 01:14 saw the log
  // unchanged and must not have started the hour anew, or this one would still wait.
  node.At({2026, 6, 15, 1, 15, 0});
  ASSERT_EQ(0, node.Run());
  EXPECT_EQ(1, Posted(node, "the mailer crashed"));
  // More text after all: posted again, whole.
  node.At({2026, 6, 15, 3, 0, 0});
  // The added lines change the chat, so the ledger's record of the shorter one no longer covers
  // it. The second message holds the whole text, not just the new part.
  node.fs.AddFile(kLogPath, node.fs.Contents(kLogPath) + DosLines({"and more", "--- 15/06 03:00 end of chat"}));
  ASSERT_EQ(0, node.Run());
  ASSERT_EQ(2u, node.Messages().size());
  EXPECT_NE(std::string::npos, node.Messages()[1].find("\r\nthe mailer crashed\r\nand more\r\n"));
}

TEST(CatchUp, ADamagedOrNewerLedgerStopsTheRun) {
  const struct {
    const char* ledger;
    const char* stop;
  } kCases[] = {
      {"format 1\r\nchat 2026-06-14 nothex posted 09:15 1.msg A\r\n",
       "Ledger C:\\TMAIL\\WFYSENT.DAT is damaged in line 2! Correct or delete it."},
      {"format 2\r\nticket 1\r\n",
       "Ledger C:\\TMAIL\\WFYSENT.DAT has format 2, newer than this program's 1: use a newer version!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ledger);
    Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "10:00", "A", "yesterday"));
    node.fs.AddFile(kLedgerPath, c.ledger);
    EXPECT_EQ(1, node.Run());
    EXPECT_NE(std::string::npos, node.Log().find(std::string(c.stop) + "\r\n---\r\n")) << node.Log();
    EXPECT_EQ(0u, node.Messages().size());
    // The ledger is left byte for byte as it was, for the sysop to correct.
    EXPECT_EQ(c.ledger, node.Ledger());
  }
}

// The ledger has to be writable before the first message is made: a message without its record
// would be posted again by the next run. The failed attempt leaves neither a ledger nor its
// temporary file WFYSENT.NEW.
TEST(CatchUp, ALedgerThatCannotBeWrittenStopsBeforeAnythingIsPosted) {
  Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "10:00", "A", "yesterday"));
  node.fs.FailCommit(support::FakeFileSystem::CommitStep::kRename, platform::DosError::kAccessDenied);
  EXPECT_EQ(1, node.Run());
  EXPECT_NE(std::string::npos,
            node.Log().find("Cannot keep the ledger of posted chats in C:\\TMAIL\\ (access denied)!\r\n---\r\n"))
      << node.Log();
  EXPECT_EQ(0u, node.Messages().size());
  EXPECT_FALSE(node.fs.Has(kLedgerPath));
  EXPECT_FALSE(node.fs.Has("C:\\TMAIL\\WFYSENT.NEW"));
}

TEST(CatchUp, AnotherRunsLockIsWaitedForAndItsLedgerRead) {
  Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "10:00", "A", "first") + Chat("14/06", "11:00", "B", "second"));
  // A second node with a file system of its own, run just to get a real ledger with the right
  // fingerprints for the same log.
  Node other({2026, 6, 15, 0, 15, 0}, node.fs.Contents(kLogPath));
  ASSERT_EQ(0, other.Run());  // the other run posts both meanwhile
  // The ledger appears while the lock is being waited for. A run that read the ledger before it
  // had the lock would miss it and post both chats again.
  node.fs.HoldLockWhile(kLockPath, [&] { node.fs.AddFile(kLedgerPath, other.Ledger()); });
  ASSERT_EQ(0, node.Run());
  EXPECT_EQ(0u, node.Messages().size());
  EXPECT_NE(std::string::npos,
            node.Log().find("Another run is posting for this node: waiting up to 30 seconds... OK!\r\n"))
      << node.Log();
  // In milliseconds: one try without waiting, then one wait of `kLockWait`. The waiting line is
  // logged because the first try failed.
  EXPECT_EQ((std::vector<long long>{0, 30000}), node.fs.lock_waits());

  // This time the lock is not given back, so the wait runs out and the run ends with status 1.
  node.fs.HoldLock(kLockPath);
  EXPECT_EQ(1, node.Run());
  EXPECT_NE(std::string::npos, node.Log().find("... Timed out!\r\nLedger C:\\TMAIL\\WFYSENT.DAT is held by "
                                               "another run!\r\n---\r\n"))
      << node.Log();
}

// A file system whose lock file another program deletes, and another run
// then posts a chat with, just before the first message is written.
class LockLostFileSystem : public support::FakeFileSystem {
 public:
  // Called once at most; an empty function means that nothing is to happen.
  std::function<void()> at_first_message;

 protected:
  platform::IoStatus DoCreateAside(std::string_view folder, std::unique_ptr<platform::AsideFile>* file) override {
    // `std::exchange` empties the member before the old function is called, so a second aside
    // file, or one made from within the call, does not set it off again.
    if (at_first_message) std::exchange(at_first_message, nullptr)();
    return FakeFileSystem::DoCreateAside(folder, file);
  }
};

TEST(CatchUp, ALockFileDeletedWhileHeldIsTakenAgainAndTheLedgerReadAgain) {
  const std::string log = Chat("14/06", "10:00", "A", "first") + Chat("14/06", "11:00", "B", "second");
  Node other({2026, 6, 15, 0, 15, 0}, log);
  ASSERT_EQ(0, other.Run());
  std::string others_ledger = other.Ledger();
  // The other run posted only the second chat.
  const std::size_t first_chat = others_ledger.find("\r\nchat ");
  // Cuts the first chat line together with the CR LF before it. The search for its end starts 2
  // characters on, past that CR LF, and the one found stays as the break before the next line.
  others_ledger.erase(first_chat, others_ledger.find("\r\n", first_chat + 2) - first_chat);

  // `Node` holds a plain `FakeFileSystem` by value, so the same setup is made by hand here, with a
  // single chat log.
  LockLostFileSystem fs;
  support::FakeClock clock({2026, 6, 15, 0, 15, 0});
  support::RecordingConsole console;
  fs.SetNow(clock.Now());
  fs.AddFolder(kInboundPath);
  fs.AddFile("C:\\TMAIL\\t-mail.lng", support::LanguageFileBytes());
  fs.AddFile(kNodeControl, DosLines({"SysOp S", "Mail_In C:\\TMAIL\\NETMAIL", "Address 2:5020/1", "Chat_Log CHAT.LOG"}));
  fs.AddFile(kLogPath, log);
  // Deleting the lock file lets another run in, so the ledger this run read at its start is out of
  // date. It must take the lock again and read the ledger again before it writes a message:
  // "second" then counts as already posted and "first" is written.
  fs.at_first_message = [&] {
    fs.Remove(kLockPath);
    fs.AddFile(kLedgerPath, others_ledger);
  };
  ASSERT_EQ(0, RunWordferry({fs, console, clock}, {kNodeControl, "new"}));
  const std::string entry = fs.Contents("wfy.log");
  EXPECT_NE(std::string::npos,
            entry.find("The ledger's lock file C:\\TMAIL\\WFYSENT.LCK was deleted or replaced: taking it again.\r\n"))
      << entry;
  EXPECT_EQ(1, Count(entry, "... Success!"));
  EXPECT_TRUE(entry.ends_with(Counts(1, 1, 0, 0) + "---\r\n\r\n\r\n")) << entry;
  // One line from each run. Writing back the ledger read at the start would lose the other run's
  // chat.
  EXPECT_EQ(2, LedgerChats(fs.Contents(kLedgerPath), "posted"));
}

// A pending record means that a run was about to place the message but does not say whether it
// did. The run looks in the folder the record names: "first" is found there and counts as already
// posted, the other is written now, and both records end as posted.
TEST(CatchUp, APendingChatIsLookedForBeforeItIsPostedAgain) {
  const std::string log = Chat("14/06", "10:00", "A", "placed before the kill") +
                          Chat("14/06", "11:00", "B", "not placed before the kill");
  Node reference({2026, 6, 15, 0, 15, 0}, log);
  ASSERT_EQ(0, reference.Run());
  // The killed run had recorded both chats pending.
  const std::string pending = AllPending(reference.Ledger());
  ASSERT_EQ(2, LedgerChats(pending, "pending")) << pending;
  // The killed run had put the first message in place; the sysop has read it since.
  std::string message = reference.fs.Contents("C:\\TMAIL\\NETMAIL\\1.msg");
  // Reading a message changes these header bytes, so the search must find the message although
  // they differ from what was written.
  message[164] = 1;  // times read
  message[186] = static_cast<char>(message[186] | 4);  // attribute

  Node node({2026, 6, 15, 0, 20, 0}, log);
  node.fs.AddFile("C:\\TMAIL\\NETMAIL\\1.msg", message);
  node.fs.AddFile(kLedgerPath, pending);
  ASSERT_EQ(0, node.Run()) << node.console.text();
  EXPECT_EQ(1, Posted(node, "placed before the kill"));
  EXPECT_EQ(1, Posted(node, "not placed before the kill"));
  EXPECT_NE(std::string::npos, node.LastEntry().find("]... Already in C:\\TMAIL\\NETMAIL\\1.msg!\r\n"))
      << node.LastEntry();
  EXPECT_TRUE(node.LastEntry().ends_with(Counts(1, 1, 0, 0) + "---\r\n\r\n\r\n")) << node.LastEntry();
  EXPECT_EQ(0, LedgerChats(node.Ledger(), "pending")) << node.Ledger();
}

// Unlike a log that is missing, which leaves the status at 0, one that is there but cannot be used
// ends with status 1 and a line on the console. The other log's chats are posted all the same.
TEST(CatchUp, AChatLogThatIsThereButReadOnlyEndsTheRunWithStatusOne) {
  Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "10:00", "A", "from the writable log"));
  node.fs.AddFile(kOldLogPath, Chat("14/06", "11:00", "B", "from the read-only log"), true);
  EXPECT_EQ(1, node.Run());
  EXPECT_EQ(1, Posted(node, "from the writable log"));
  EXPECT_EQ(0, Posted(node, "from the read-only log"));
  const std::string line = "Chat log C:\\TMAIL\\OLD\\CHAT.LOG is there but read-only or not writable for this user!";
  EXPECT_NE(std::string::npos, node.Log().find("... Not Found!\r\n" + line + "\r\n")) << node.Log();
  EXPECT_EQ(std::vector<std::string>{line}, node.console.error_copies());
}

TEST(CatchUp, EverySpellingOfTheControlFileSharesTheLedger) {
  Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "10:00", "A", "yesterday"));
  ASSERT_EQ(0, node.Run({"C:/TMAIL/T-MAIL.CTL", "new"}));
  // The first run wrote the path with slashes, this one with small letters and "NEW" in capitals.
  // If the spelling led to another ledger, the chat would be posted twice.
  ASSERT_EQ(0, node.Run({"c:\\tmail\\t-mail.ctl", "NEW"}));
  EXPECT_EQ(1, Posted(node, "yesterday"));
  EXPECT_EQ(std::vector<std::string>{}, [&] {
    std::vector<std::string> others = node.fs.FilesIn("C:\\TMAIL");
    // Takes out the names that belong in the folder; a name left over would be a second ledger or
    // lock, or a temporary file not removed.
    std::erase_if(others, [](const std::string& name) {
      return name == "WFYSENT.DAT" || name == "WFYSENT.LCK" || name == "t-mail.lng" || name == "T-MAIL.CTL" ||
             name == "CHAT.LOG";
    });
    return others;
  }());
}

TEST(CatchUp, OtherDateFormsNeitherReadNorWriteTheLedger) {
  for (const char* date : {"14/06", "-1", "0"}) {
    SCOPED_TRACE(date);
    Node node({2026, 6, 15, 0, 15, 0}, Chat("14/06", "10:00", "A", "yesterday"));
    // A "new" run would stop at this text as a damaged ledger, so status 0 shows that it was not
    // read.
    node.fs.AddFile(kLedgerPath, "not a ledger at all");
    ASSERT_EQ(0, node.Run({kNodeControl, date}));
    EXPECT_EQ("not a ledger at all", node.Ledger());
    EXPECT_FALSE(node.fs.Has(kLockPath));
    // "14/06" and "-1" both mean yesterday, the day of the chat; "0" means today, which has none.
    EXPECT_EQ(std::string(date) == "0" ? 0 : 1, Posted(node, "yesterday"));
  }
}

// The edges of each rule: today itself is not ahead, 366 days back is still allowed, and 367 is
// moved by one day. With the clock set back, a known day stays as it is however far off, while a
// new log still begins yesterday.
TEST(WindowStart, NewLogsStartYesterdayAndKnownOnesStayWithinAYearUpToToday) {
  const Day today = Ymd(2026, 6, 15);
  const struct {
    const char* name;
    std::optional<Day> known;
    bool clock_set_back;
    Day first;
    int passed_over;
    bool was_ahead;
  } kCases[] = {
      {"a new log", std::nullopt, false, Ymd(2026, 6, 14), 0, false},
      {"a known day", Ymd(2026, 6, 1), false, Ymd(2026, 6, 1), 0, false},
      {"today", today, false, today, 0, false},
      {"after today", Ymd(2026, 6, 16), false, Ymd(2026, 6, 8), 0, true},
      {"366 days back", Ymd(2025, 6, 14), false, Ymd(2025, 6, 14), 0, false},
      {"367 days back", Ymd(2025, 6, 13), false, Ymd(2025, 6, 14), 1, false},
      {"after today with the clock set back", Ymd(2026, 6, 16), true, Ymd(2026, 6, 16), 0, false},
      {"long ago with the clock set back", Ymd(2020, 1, 1), true, Ymd(2020, 1, 1), 0, false},
      {"a new log with the clock set back", std::nullopt, true, Ymd(2026, 6, 14), 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Begins with values that most cases do not expect, so an output the function left unset would
    // show.
    int passed_over = -1;
    bool was_ahead = true;
    EXPECT_EQ(c.first, WindowStart(c.known, today, c.clock_set_back, &passed_over, &was_ahead));
    EXPECT_EQ(c.passed_over, passed_over);
    EXPECT_EQ(c.was_ahead, was_ahead);
  }
}

TEST(NextWindowStart, AWeekBackButNeverPastAChatThatWaits) {
  const Day today = Ymd(2026, 6, 15);
  // Seven days before today is 8 June, later than the 1st, so the window moves there.
  EXPECT_EQ(Ymd(2026, 6, 8), NextWindowStart(Ymd(2026, 6, 1), today, std::nullopt, false));
  // The 14th is later than 8 June: a window does not move backwards to take in days from before
  // the log was known.
  EXPECT_EQ(Ymd(2026, 6, 14), NextWindowStart(Ymd(2026, 6, 14), today, std::nullopt, false));
  // The waiting chat of the 3rd holds the window at its day; in the next line the one of the 12th
  // lies inside the last week anyway and changes nothing.
  EXPECT_EQ(Ymd(2026, 6, 3), NextWindowStart(Ymd(2026, 6, 1), today, Ymd(2026, 6, 3), false));
  EXPECT_EQ(Ymd(2026, 6, 8), NextWindowStart(Ymd(2026, 6, 1), today, Ymd(2026, 6, 12), false));
  EXPECT_EQ(Ymd(2026, 6, 1), NextWindowStart(Ymd(2026, 6, 1), today, std::nullopt, true));
}

// Sets the two values that `QuietSince` is tested on and leaves the rest of the stamp at its
// defaults.
platform::FileStamp Stamped(std::uint64_t size, std::int64_t modified) {
  platform::FileStamp stamp;
  stamp.size = size;
  stamp.modified = modified;
  return stamp;
}

TEST(QuietSince, AnHourWithoutChangeByTheRunsClock) {
  // Seen at 23:30, so the hour ends at 00:30 on the next day: one second before is too early, the
  // exact moment is enough. A change of the size or of the time alone ends the quiet, however long
  // ago the log was seen.
  const SeenLog seen{100, 5, {2026, 6, 14, 23, 30, 0}};
  EXPECT_FALSE(QuietSince(std::nullopt, Stamped(100, 5), {2026, 6, 15, 9, 0, 0}));
  EXPECT_FALSE(QuietSince(seen, Stamped(100, 5), {2026, 6, 15, 0, 29, 59}));
  EXPECT_TRUE(QuietSince(seen, Stamped(100, 5), {2026, 6, 15, 0, 30, 0}));
  EXPECT_FALSE(QuietSince(seen, Stamped(101, 5), {2026, 6, 15, 9, 0, 0}));
  EXPECT_FALSE(QuietSince(seen, Stamped(100, 6), {2026, 6, 15, 9, 0, 0}));
  EXPECT_FALSE(QuietSince(seen, Stamped(100, 5), {2026, 6, 14, 9, 0, 0}));  // a clock set back
}

}  // namespace
}  // namespace wfy::run
