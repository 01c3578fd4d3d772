/*
 * Runs "--list" on a fake node and compares the console with the expected rows. ListNode supplies
 * a control file naming two chat logs, of which only the first exists. The tests cover one day,
 * the catch-up window after a real run, an unfinished chat, the stops and the default date.
 * Snapshots of the file tree, taken before a listing and compared after it, show that it writes
 * nothing.
 */
#include "run/chat_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/node_fixture.h"

namespace wfy::run {
namespace {

using support::DosLines;

constexpr const char* kListControl = "C:\\TMAIL\\T-MAIL.CTL";

// A chat log with one chat of every kind the rule tells apart, on 14/06,
// and one of another day.
const std::vector<std::string> kEveryKind = {
    "--- 13/06 10:00 Chat with: Other Day, 2:5020/9", "[Other Day]", "hi", "--- 13/06 10:01 end of chat",
    "--- 14/06 09:15 Chat with: Pavel Orlov, 2:5020/2", " * paging", "[Sergey Sysop]", "Morning.",
    "--- 14/06 09:20 end of chat",
    "--- 14/06 10:00 Chat with: Olga Vetrova, 2:463/77", "[Olga Vetrova]", "Please call me.",
    "--- 14/06 10:05 end of chat",
    "--- 14/06 11:00 Chat with: Nikolai Zuev, 1:234/500", " * paging", " * Sysop is not available",
    "--- 14/06 11:01 end of chat",
    "--- 14/06 12:00 Chat with: Sergey Sysop, 2:5020/1.1", " * started", "[Sergey Sysop]", "test",
    "--- 14/06 12:01 end of chat",
    "--- 14/06 13:00 Chat with: Irina Sokolova, 2:463/90", "[Irina Sokolova]", "Are you there?", "[Sergey Sysop]",
    "Yes.", "--- 14/06 13:05 end of chat",
    "--- 14/06 14:00 Chat with: Anna Smirnova With A Very Long Name Indeed, 2:463/91", "[Sergey Sysop]", "Hi Anna",
    "[Anna Smirnova With A Very Long Name Indeed]", "Hi", "--- 14/06 14:05 end of chat",
    "--- 14/06 15:00 Chat with: Ivan Empty, 2:463/92", "--- 14/06 15:00 end of chat",
    "--- 14/06 23:50 Chat with: Boris Late, 2:463/93", " * paging", "[Boris Late]", "still typing",
};

// The second configured log is not created, so that a listing also has a log to report as not
// found.
struct ListNode : support::FakeNode {
  ListNode()
      : FakeNode({"SysOp Sergey Sysop", "Mail_In C:\\TMAIL\\NETMAIL", "Address 2:5020/1", "Chat_Log CHAT.LOG",
                  "Chat_Log C:\\TMAIL\\OLD\\CHAT.LOG"}) {
    fs.AddFile("C:\\TMAIL\\CHAT.LOG", DosLines(kEveryKind));
  }
  // Every file and its bytes, to see that a listing changes nothing.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    // The empty folder stands for names without a path, such as "wfy.log". They get no backslash
    // in front, so the keys are the names as the file system knows them.
    for (const char* folder : {"", "C:\\TMAIL", "C:\\TMAIL\\NETMAIL", "C:\\TMAIL\\OLD"}) {
      for (const std::string& name : fs.FilesIn(folder)) {
        const std::string path = std::string(folder) + (*folder ? "\\" : "") + name;
        tree[path] = fs.Contents(path);
      }
    }
    return tree;
  }
};

// The chat of 13/06 must not appear. Boris's chat has no end line but counts as postable here,
// because a day's listing looks only at the verdict. Anna's long name is cut to 24 characters,
// which keeps the columns after it in line.
TEST(ChatList, ADayShowsEveryChatAndWhyItIsPostedOrNot) {
  ListNode node;
  const auto before = node.Tree();
  ASSERT_EQ(0, node.Run({"--list", kListControl, "14/06"}));
  EXPECT_EQ(
      "C:\\TMAIL\\CHAT.LOG\n"
      "  14/06 09:15  Pavel Orlov               direct    would be posted\n"
      "  14/06 10:00  Olga Vetrova              buffered  would be posted\n"
      "  14/06 11:00  Nikolai Zuev              direct    notes only\n"
      "  14/06 12:00  Sergey Sysop              -         the sysop's own chat\n"
      "  14/06 13:00  Irina Sokolova            buffered  the sysop answered\n"
      "  14/06 14:00  Anna Smirnova With A Ver  direct    the sysop typed first\n"
      "  14/06 15:00  Ivan Empty                -         an empty chat\n"
      "  14/06 23:50  Boris Late                direct    would be posted\n"
      "C:\\TMAIL\\OLD\\CHAT.LOG: Not Found!\n",
      node.console.text());
  EXPECT_EQ(before, node.Tree()) << "a listing writes nothing";
  EXPECT_FALSE(node.fs.Has("wfy.log"));
}

TEST(ChatList, NewShowsTheWindowsChatsWithWhatTheLedgerKnows) {
  ListNode node;
  node.clock.Set({2026, 6, 15, 0, 15, 0});
  // A run posted Pavel's and Olga's chats; Boris was still typing.
  ASSERT_EQ(0, node.Run({kListControl, "new"}));
  // One file each for Pavel and Olga. Boris's chat was last in the log and without an end, so it
  // was not posted and is not in the ledger as such.
  ASSERT_EQ(2u, node.fs.FilesIn("C:\\TMAIL\\NETMAIL").size());
  // Writes the log again under the same path with one chat more. Vera's header now follows Boris's
  // unfinished chat, which is why his row below says "would be posted" and no longer "still in
  // progress".
  node.fs.AddFile("C:\\TMAIL\\CHAT.LOG",
                  node.fs.Contents("C:\\TMAIL\\CHAT.LOG") +
                      DosLines({"--- 15/06 00:10 Chat with: Vera New, 2:463/94", "[Vera New]", "a new one",
                                "--- 15/06 00:11 end of chat"}));
  // Drops what the real run printed; the heading is expected at the very start of the text.
  node.console = support::RecordingConsole();
  // Taken only now, because the real run before it does write: the messages and the ledger belong
  // to the state that the listing must leave alone.
  const auto before = node.Tree();
  // The upper case also checks that the date form is accepted in either case.
  ASSERT_EQ(0, node.Run({"--list", kListControl, "NEW"}));
  const std::string text = node.console.text();
  EXPECT_EQ(0u, text.find("C:\\TMAIL\\CHAT.LOG: chats of 14/06/2026 to 15/06/2026\n")) << text;
  for (const std::string& line : {std::string("  14/06/2026 09:15  Pavel Orlov           direct    already posted\n"),
                                  std::string("  14/06/2026 10:00  Olga Vetrova          buffered  already posted\n"),
                                  std::string("  14/06/2026 11:00  Nikolai Zuev          direct    notes only\n"),
                                  std::string("  14/06/2026 23:50  Boris Late            direct    would be posted\n"),
                                  std::string("  15/06/2026 00:10  Vera New              buffered  would be posted\n")}) {
    EXPECT_NE(std::string::npos, text.find(line)) << line << text;
  }
  EXPECT_NE(std::string::npos, text.find("C:\\TMAIL\\OLD\\CHAT.LOG: Not Found!\n")) << text;
  EXPECT_EQ(before, node.Tree()) << "a listing writes nothing: no ledger, no lock, no log";
  // Measures each line up to its line end, which is not counted, against the 79 columns a listing
  // may use.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
  }
}

// Here nothing follows Boris's chat and the clock is only 25 minutes past its start, so the
// missing end line means that he may still be typing. A listing of the day 14/06 would call the
// same chat postable.
TEST(ChatList, AChatWithoutItsEndLineIsInProgressForNew) {
  ListNode node;
  node.clock.Set({2026, 6, 15, 0, 15, 0});
  node.fs.AddFile("C:\\TMAIL\\CHAT.LOG", DosLines({"--- 14/06 23:50 Chat with: Boris Late, 2:463/93", " * paging",
                                                  "[Boris Late]", "still typing"}));
  ASSERT_EQ(0, node.Run({"--list", kListControl, "new"}));
  EXPECT_NE(std::string::npos,
            node.console.text().find("  14/06/2026 23:50  Boris Late            direct    still in progress\n"))
      << node.console.text();
}

TEST(ChatList, StopsAndWrongDatesEndAsARunsWould) {
  // The first two fail on the date argument and give status 64. The third has no date, gets the
  // default, and fails only when the control file is looked for, with status 1.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string shown;
  } kCases[] = {
      {{"--list", kListControl, "i"}, 64, "The usage notification has no chats to list!\n"},
      {{"--list", kListControl, "14-06"}, 64, "Invalid date format! Must be \"dd/mm\", \"0\", \"-1\" or \"new\"!\n"},
      {{"--list", "C:\\TMAIL\\NONE.CTL"}, 1, "Cannot find t-mail control file!\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.back());
    // A new node for each case, so that the console holds the output of one run only.
    ListNode node;
    EXPECT_EQ(c.status, node.Run(c.args));
    // Compares the whole console, so a banner or any line besides the message would fail.
    EXPECT_EQ(c.shown, node.console.text());
    // The error copy is the same message without its line end, hence one character less, and there
    // must be exactly one.
    EXPECT_EQ(std::vector<std::string>{c.shown.substr(0, c.shown.size() - 1)}, node.console.error_copies());
    EXPECT_FALSE(node.fs.Has("wfy.log"));
  }
}

TEST(ChatList, WithoutADateItListsYesterday) {
  ListNode node;
  ASSERT_EQ(0, node.Run({"--list", kListControl}));  // the fixture's clock: 15/06
  // The row has the short date, which shows that the default is a day's listing and not the
  // catch-up one.
  EXPECT_NE(std::string::npos, node.console.text().find("  14/06 09:15  Pavel Orlov")) << node.console.text();
}

}  // namespace
}  // namespace wfy::run
