#include "run/catch_up.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "text/ascii_text.h"
#include "run/run_sequence.h"
#include "support/fake_host.h"
#include "support/node_fixture.h"
#include "support/recording_console.h"

namespace wfy::run {
namespace {

using dates::Day;
using testing::DosLines;

constexpr const char* kControlPath = "C:\\TMAIL\\T-MAIL.CTL";
// The node's text as the fake record files resolve the control path.
constexpr const char* kNode = kControlPath;

Day D(int year, unsigned month, unsigned day) {
  return Day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}

TEST(RecordText, IsReadBackAndNamesItsNode) {
  const std::string text = RecordText(kNode, D(2028, 2, 29));
  EXPECT_TRUE(text.ends_with("\nnode C:\\TMAIL\\T-MAIL.CTL\nposted 2028-02-29\n")) << text;
  EXPECT_EQ(D(2028, 2, 29), ReadRecordText(text, kNode));
  EXPECT_EQ(std::nullopt, ReadRecordText(text, "C:\\OTHER\\T-MAIL.CTL"));
}

TEST(RecordText, AnythingElseIsDamaged) {
  const struct {
    const char* name;
    std::string text;
    std::optional<Day> day;
  } kCases[] = {
      {"as written", "node N\nposted 2026-06-14\n", D(2026, 6, 14)},
      {"edited on Windows", "# note\r\n\r\nposted 2026-06-14\r\nnode N\r\n", D(2026, 6, 14)},
      {"no line end at the end", "node N\nposted 2026-06-14", D(2026, 6, 14)},
      {"empty", "", std::nullopt},
      {"no day", "node N\n", std::nullopt},
      {"no node", "posted 2026-06-14\n", std::nullopt},
      {"another node", "node M\nposted 2026-06-14\n", std::nullopt},
      {"no such day", "node N\nposted 2026-02-29\n", std::nullopt},
      {"day in another form", "node N\nposted 14/06/2026\n", std::nullopt},
      {"two days", "node N\nposted 2026-06-14\nposted 2026-06-15\n", std::nullopt},
      {"a line of something else", "node N\nposted 2026-06-14\nlast 2026-06-15\n", std::nullopt},
      {"cut short", "node N\nposted 2026-06", std::nullopt},
      {"bytes of another file", std::string("MZ\x90\0\x03", 5), std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.day, ReadRecordText(c.text, "N"));
  }
}

TEST(RecordName, OneNamePerNodeAndTheLockBesideIt) {
  EXPECT_EQ(RecordName(kNode), RecordName(kNode));
  EXPECT_NE(RecordName(kNode), RecordName("C:\\TMAIL2\\T-MAIL.CTL"));
  const std::string record = RecordName(kNode);
  ASSERT_EQ(5u + 16u + 7u, record.size()) << record;
  EXPECT_TRUE(record.starts_with("node-") && record.ends_with(".record")) << record;
  EXPECT_EQ(record.substr(0, 21) + ".lock", LockName(kNode));
}

// A file system in which one chat log is missing at its n-th probe, as a
// share that went away in the middle of a run.
class VanishingFileSystem : public testing::FakeFileSystem {
 public:
  std::string vanishing;
  int vanish_at = 0;

 protected:
  bool DoFileExists(std::string_view path) override {
    if (!vanishing.empty() && text::EqualIgnoringAsciiCase(path, vanishing) && ++probes_ == vanish_at) return false;
    return FakeFileSystem::DoFileExists(path);
  }

 private:
  int probes_ = 0;
};

// One posted chat for each day (a note, then the caller typed).
std::string ChatsOn(const std::vector<std::string>& days) {
  std::vector<std::string> lines;
  for (const std::string& day : days) {
    lines.insert(lines.end(), {"--- " + day + " 10:00 Chat with: Caller, 2:5020/2", " * paging", "[Caller]",
                               "hello on " + day, "--- " + day + " 10:05 end of chat"});
  }
  return DosLines(lines);
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct CatchUpNode {
  VanishingFileSystem fs;
  testing::FakeClock clock;
  testing::RecordingConsole console;
  testing::FakeRecordFiles records{fs};

  explicit CatchUpNode(platform::DateTime now, const std::string& chats) : clock(now) {
    fs.AddFolder("C:\\TMAIL\\NETMAIL");
    fs.AddFile("C:\\TMAIL\\t-mail.lng", testing::LanguageFileBytes());
    fs.AddFile(kControlPath, DosLines({"SysOp Sergey Sysop", "Mail_In C:\\TMAIL\\NETMAIL", "Address 2:5020/1",
                                       "Chat_Log CHAT.LOG", "Chat_Log SECOND.LOG"}));
    fs.AddFile("C:\\TMAIL\\CHAT.LOG", chats);
    fs.AddFile("C:\\TMAIL\\SECOND.LOG", "");
  }
  int Run(const char* date = "new") { return RunWordferry({fs, console, clock, &records}, {kControlPath, date}); }
  std::string Log() const { return fs.Contents("wfy.log"); }
  std::string Record() const { return records.Contents(RecordName(kNode)); }
  /// The day and year of each message ("14 Jun 26"), in the order of their numbers.
  std::vector<std::string> MessageDays() const {
    std::vector<std::string> names = fs.FilesIn("C:\\TMAIL\\NETMAIL");
    std::erase_if(names, [](const std::string& name) { return !name.ends_with(".msg"); });
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
    std::vector<std::string> days;
    for (const std::string& name : names) days.push_back(fs.Contents("C:\\TMAIL\\NETMAIL\\" + name).substr(144, 9));
    return days;
  }
};

enum class Trouble {
  kNone,
  kSecondLogGoneOnDayTwo,   // the second chat log is "Not Found!" on the second day
  kNoNumberOnDayTwo,        // the second day's message finds no number
  kRecordNotWrittenDayTwo,  // the record cannot be written after the second day
  kHeldForGood,             // another run keeps the lock
  kAnotherRunPostsMeanwhile,
  kNoStateFolder,
};

TEST(CatchUp, PostsEveryDayNotYetPostedAndRecordsEachDayPostedWhole) {
  const std::string kFull = "Done!\r\n---\r\n\r\n\r\n";
  const struct {
    const char* name;
    platform::DateTime now;
    std::string record;  // "" none
    std::vector<std::string> chats;
    Trouble trouble;
    int status;
    std::vector<std::string> messages;
    std::optional<Day> recorded;  // nothing: the record is left as it was
    std::vector<std::string> log;  // texts that follow one another in the log
  } kCases[] = {
      {"no record: yesterday only", {2026, 6, 15, 0, 15, 0}, "", {"13/06", "14/06", "15/06"}, Trouble::kNone, 0,
       {"14 Jun 26"}, D(2026, 6, 14),
       {"Catch-up record: /state/wfy/node-", "No catch-up record yet: starting with yesterday.\r\n",
        "Posting the chats of 14/06/2026:\r\n", "Success!", kFull}},
      {"record of yesterday: nothing to post", {2026, 6, 15, 0, 15, 0}, RecordText(kNode, D(2026, 6, 14)),
       {"14/06"}, Trouble::kNone, 0, {}, std::nullopt,
       {"Nothing to post: every day up to 14/06/2026 is posted.\r\n" + kFull}},
      {"three days across a month end", {2026, 7, 2, 0, 15, 0}, RecordText(kNode, D(2026, 6, 28)),
       {"28/06", "29/06", "30/06", "01/07", "02/07"}, Trouble::kNone, 0, {"29 Jun 26", "30 Jun 26", "01 Jul 26"},
       D(2026, 7, 1),
       {"Posting the chats of 29/06/2026:\r\n", "Posting the chats of 30/06/2026:\r\n",
        "Posting the chats of 01/07/2026:\r\n", kFull}},
      {"three days across New Year into a leap year", {2028, 1, 3, 8, 0, 0}, RecordText(kNode, D(2027, 12, 30)),
       {"31/12", "01/01", "02/01"}, Trouble::kNone, 0, {"31 Dec 27", "01 Jan 28", "02 Jan 28"}, D(2028, 1, 2),
       {"Posting the chats of 31/12/2027:\r\n", "Posting the chats of 01/01/2028:\r\n",
        "Posting the chats of 02/01/2028:\r\n", kFull}},
      {"three days over a leap day", {2028, 3, 2, 0, 15, 0}, RecordText(kNode, D(2028, 2, 27)),
       {"27/02", "28/02", "29/02", "01/03"}, Trouble::kNone, 0, {"28 Feb 28", "29 Feb 28", "01 Mar 28"},
       D(2028, 3, 1), {"29/02/2028", kFull}},
      {"record in the future: the clock was set back", {2026, 6, 15, 0, 15, 0}, RecordText(kNode, D(2026, 6, 20)),
       {"14/06"}, Trouble::kNone, 0, {}, std::nullopt,
       {"Nothing to post: the record says every day up to 20/06/2026 is posted, after yesterday (14/06/2026). "
        "Is the clock right?\r\n" + kFull}},
      {"damaged record", {2026, 6, 15, 0, 15, 0}, "posted yesterday\n", {"14/06"}, Trouble::kNone, 1, {},
       std::nullopt, {"is damaged! Correct or delete it.\r\n---\r\n"}},
      {"record of another node", {2026, 6, 15, 0, 15, 0}, RecordText("C:\\OTHER\\T-MAIL.CTL", D(2026, 6, 10)),
       {"14/06"}, Trouble::kNone, 1, {}, std::nullopt, {"is damaged!"}},
      {"a chat log not found on the second of three days", {2026, 7, 2, 0, 15, 0},
       RecordText(kNode, D(2026, 6, 28)), {"29/06", "30/06", "01/07"}, Trouble::kSecondLogGoneOnDayTwo, 1,
       {"29 Jun 26", "30 Jun 26"}, D(2026, 6, 29),
       {"Posting the chats of 30/06/2026:\r\n", "SECOND.LOG... Not Found!\r\n",
        "A chat log was not found: 30/06/2026 is not recorded as posted, the next run posts it again!\r\n---\r\n"}},
      {"a message not written on the second of three days", {2026, 7, 2, 0, 15, 0},
       RecordText(kNode, D(2026, 6, 28)), {"29/06", "30/06", "01/07"}, Trouble::kNoNumberOnDayTwo, 1,
       {"29 Jun 26"}, D(2026, 6, 29),
       {"Posting the chats of 30/06/2026:\r\n", "Error! :(\r\n",
        "A message was not written: 30/06/2026 is not recorded as posted, the next run posts it again!\r\n"}},
      {"more than a year to post", {2026, 6, 15, 0, 15, 0}, RecordText(kNode, D(2025, 1, 1)),
       {"14/06", "15/06"}, Trouble::kNone, 0, {"15 Jun 25", "14 Jun 26"}, D(2026, 6, 14),
       {"More than 365 days to post: the 164 days before 15/06/2025 are passed over.\r\n",
        "Posting the chats of 15/06/2025:\r\n", "Posting the chats of 14/06/2026:\r\n", kFull}},
      {"the lock held by another run for good", {2026, 7, 2, 0, 15, 0}, RecordText(kNode, D(2026, 6, 28)),
       {"29/06", "30/06", "01/07"}, Trouble::kHeldForGood, 1, {}, std::nullopt,
       {"Another run is posting for this node: waiting up to 30 seconds... Timed out!\r\n",
        "Catch-up record /state/wfy/node-", ".record is held by another run!\r\n---\r\n"}},
      {"another run posts while this one waits", {2026, 7, 2, 0, 15, 0}, RecordText(kNode, D(2026, 6, 28)),
       {"29/06", "30/06", "01/07"}, Trouble::kAnotherRunPostsMeanwhile, 0, {"01 Jul 26"}, D(2026, 7, 1),
       {"waiting up to 30 seconds... OK!\r\n", "Posting the chats of 01/07/2026:\r\n", kFull}},
      {"no state folder", {2026, 7, 2, 0, 15, 0}, "", {"01/07"}, Trouble::kNoStateFolder, 1, {}, std::nullopt,
       {"No folder for the catch-up record: set WFY_STATE_DIR!\r\n---\r\n"}},
      {"the record not written after the second day", {2026, 7, 2, 0, 15, 0}, RecordText(kNode, D(2026, 6, 28)),
       {"29/06", "30/06", "01/07"}, Trouble::kRecordNotWrittenDayTwo, 101, {"29 Jun 26", "30 Jun 26"},
       D(2026, 6, 29), {"Posting the chats of 30/06/2026:\r\n", "Success!\r\n"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CatchUpNode node(c.now, ChatsOn(c.chats));
    if (!c.record.empty()) node.records.Put(RecordName(kNode), c.record);
    switch (c.trouble) {
      case Trouble::kNone: break;
      case Trouble::kSecondLogGoneOnDayTwo:
        node.fs.vanishing = "C:\\TMAIL\\SECOND.LOG";
        node.fs.vanish_at = 2;
        break;
      case Trouble::kNoNumberOnDayTwo:
        node.fs.AddFile("C:\\TMAIL\\NETMAIL\\LASTREAD", std::string("\xFE\xFF", 2));
        break;
      case Trouble::kRecordNotWrittenDayTwo: node.records.FailReplace(2, platform::DosError::kDiskWriteError); break;
      case Trouble::kHeldForGood: node.records.HoldForGood(); break;
      case Trouble::kAnotherRunPostsMeanwhile:
        node.records.HoldWhile([&node] { node.records.Put(RecordName(kNode), RecordText(kNode, D(2026, 6, 30))); });
        break;
      case Trouble::kNoStateFolder: node.records.LoseFolder(); break;
    }
    EXPECT_EQ(c.status, node.Run());
    EXPECT_EQ(c.messages, node.MessageDays());
    if (c.recorded) {
      EXPECT_EQ(c.recorded, ReadRecordText(node.Record(), kNode));
    } else {
      EXPECT_EQ(c.record, node.Record());  // untouched
    }
    const std::string log = node.Log();
    std::size_t at = 0;
    for (const std::string& text : c.log) {
      std::size_t found = log.find(text, at);
      EXPECT_NE(std::string::npos, found) << "missing in order: " << text << "\nlog:\n" << log;
      if (found != std::string::npos) at = found + text.size();
    }
    // The line naming each day is on the screen as in the log; "Done!" comes
    // once, at the end of a run that went through.
    EXPECT_EQ(Count(log, "Posting the chats of "), Count(node.console.text(), "Posting the chats of "));
    EXPECT_EQ(c.status == 0 ? 1 : 0, Count(log, "Done!"));
    EXPECT_EQ(0, node.records.locks_held());
    if (c.trouble == Trouble::kHeldForGood || c.trouble == Trouble::kAnotherRunPostsMeanwhile) {
      EXPECT_EQ((std::vector<long long>{0, 30000}), node.records.waits());
    }
    if (c.status == 101) {
      EXPECT_EQ(std::vector<std::string>{"I/O error 101 (disk write error) writing " +
                                         node.records.PathOf(RecordName(kNode))},
                node.console.io_failures());
    }
  }
}

TEST(CatchUp, OtherRunsNeitherReadNorChangeTheRecord) {
  for (const char* date : {"-1", "0", "14/06", "i", "I"}) {
    SCOPED_TRACE(date);
    CatchUpNode node({2026, 6, 15, 0, 15, 0}, ChatsOn({"14/06", "15/06"}));
    node.records.Put(RecordName(kNode), "damaged");
    node.records.HoldForGood();
    node.Run(date);
    EXPECT_EQ(0, node.records.uses());
    EXPECT_EQ("damaged", node.Record());
  }
}

TEST(CatchUp, TheWordNewInAnyLetterCase) {
  for (const char* word : {"new", "NEW", "New"}) {
    SCOPED_TRACE(word);
    CatchUpNode node({2026, 6, 15, 0, 15, 0}, ChatsOn({"14/06"}));
    EXPECT_EQ(0, node.Run(word));
    EXPECT_EQ(std::vector<std::string>{"14 Jun 26"}, node.MessageDays());
  }
}

}  // namespace
}  // namespace wfy::run
