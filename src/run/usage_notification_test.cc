/*
 * Posts usage notifications from a fake node and checks the message bytes, the screen and the log.
 * Each test builds a node from a list of own addresses, runs the program in notification mode and
 * reads the numbered file from the outbound folder. The cases cover the choice of recipient and
 * own address, the probe line in the body, the single clock reading, message numbering and the two
 * fatal stops.
 */
#include "run/usage_notification.h"

#include <gtest/gtest.h>

#include "support/node_fixture.h"

namespace wfy::run {
namespace {

using support::FakeNode;

// The first address becomes the Address line and the rest become AKA lines in the same order. That
// order matters, because equal matches are settled by position.
std::vector<std::string> Control(const std::vector<std::string>& addresses) {
  std::vector<std::string> lines = {"SysOp Sergey Sysop", "Mail_In C:\\TMAIL\\NETMAIL", "Mail_Out C:\\TMAIL\\OUT",
                                    "BBSname The Quiet Harbour", "Phone 7-095-555-0100"};
  for (std::size_t i = 0; i < addresses.size(); ++i) lines.push_back((i == 0 ? "Address " : "AKA ") + addresses[i]);
  return lines;
}

// The cp866 body lines of the notification.
const std::string kBody1 =
    "> \x8F\xAE\xA6\xA0\xAB\xE3\xA9\xE1\xE2\xA0, \xAD\xA5 \xE3\xA4\xA0\xAB\xEF\xA9\xE2\xA5 \xED\xE2\xAE "
    "\xE1\xAE\xAE\xA1\xE9\xA5\xAD\xA8\xA5! \x8E\xAD\xAE \xA8\xA4\xA5\xAD\xE2\xA8\xE4\xA8\xE6\xA8\xE0\xE3\xA5\xE2, "
    "\xE7\xE2\xAE \xA2\xEB \xEF\xA2\xAB\xEF\xA5\xE2\xA5\xE1\xEC";
const std::string kBody2 =
    "> \xAF\xAE\xAB\xEC\xA7\xAE\xA2\xA0\xE2\xA5\xAB\xA5\xAC Wordferry. \x8A\xA0\xAA \xE2\xAE\xAB\xEC\xAA\xAE "
    "\xE0\xAE\xA1\xAE\xE2 \xAF\xAE\xAB\xE3\xE7\xA8\xE2 \xED\xE2\xAE \xAF\xA8\xE1\xEC\xAC\xAE, \xAE\xAD "
    "\xA2\xAD\xA5\xE1\xA5\xE2 \x82\xA0\xE1";
const std::string kBody3 = ">                               \xA2 \xA1\xA0\xA7\xE3 \xA4\xA0\xAD\xAD\xEB\xE5.";

// Reads a 16-bit header field, low byte first: the bytes 01 01 give 1 + 256 = 257. The casts stop
// a byte such as FF in 32767 from being widened as a negative number.
std::string Word(const std::string& bytes, std::size_t offset) {
  return std::to_string(static_cast<unsigned char>(bytes[offset]) | static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// Build must come before Run and Outbound, as it creates the node that both use.
class UsageNotificationTest : public ::testing::Test {
 protected:
  void Build(const std::vector<std::string>& addresses) {
    node_ = std::make_unique<FakeNode>(Control(addresses));
    node_->fs.AddFolder("C:\\TMAIL\\OUT");
  }
  // The mode letter is upper case here; the settings test passes it in lower case, so both
  // spellings are covered.
  int Run() { return node_->Run({"C:\\TMAIL\\T-MAIL.CTL", "I"}); }
  std::string Outbound(int number) { return node_->fs.Contents("C:\\TMAIL\\OUT\\" + std::to_string(number) + ".msg"); }
  std::unique_ptr<FakeNode> node_;
};

// The recipient in zone 2 comes first but matches by zone only, while 3:32767/9 shares zone and
// net with 3:32767/1.
TEST_F(UsageNotificationTest, ExactMatchWinsOverAnEarlierZoneMatch) {
  Build({"2:5020/1", "3:32767/9"});
  ASSERT_EQ(0, Run());
  std::string message = Outbound(1);
  // The text fields of the header end in a zero byte, so c_str() plus the field's offset yields
  // just that field.
  EXPECT_EQ("Wordferry v6.0", std::string(message.c_str()));
  EXPECT_EQ("Wordferry Robot", std::string(message.c_str() + 36));
  EXPECT_EQ("New User!", std::string(message.c_str() + 72));
  EXPECT_EQ("15 Jun 26  21:30:05", std::string(message.c_str() + 144));
  EXPECT_EQ("257", Word(message, 186));
  EXPECT_EQ("32767", Word(message, 174));  // destNet
  EXPECT_EQ("9", Word(message, 168));      // origNode
  // The text starts at byte 190, right after the fixed header. The INTL line names the destination
  // first and then the origin.
  EXPECT_EQ("\x01INTL 3:32767/1 3:32767/9\r\n\x01PID: Wordferry v6.0\r\n\r\n\r\n" + kBody1 + "\r\n" + kBody2 + "\r\n" +
                kBody3 + "\r\n\r\n\r\n#Sergey Sysop\r\n#2:5020/1\r\n#The Quiet Harbour\r\n#7-095-555-0100\r\n\r\n"
                "--- Wordferry v6.0\r\n",
            message.substr(190));
  EXPECT_EQ("Running \"Usage Notification\" Posting Mode!\nSearching for matching AKA... Found!\n"
            "Posting MSG [3:32767/9 -=> 3:32767/1]... Success!\nDone!\n",
            node_->console.text().substr(node_->console.text().find("Running")));
  // The "Searching" line is missing here because it is written to the screen only.
  EXPECT_NE(std::string::npos, node_->Log().find("Running \"Usage Notification\" Posting Mode!\r\n"
                                                 "Posting MSG [3:32767/9 -=> 3:32767/1]... Success!\r\n"
                                                 "Done!\r\n---\r\n\r\n\r\n"));
}

// Nothing matches by net, so the earliest zone match wins on both sides: 2:32767/1 as recipient
// and 2:5020/1, ahead of 2:463/7, as sender.
TEST_F(UsageNotificationTest, ZoneOnlyMatchTakesTheFirstInTableOrderAndDropsTheDomain) {
  Build({"2:5020/1@fidonet", "2:463/7", "4:80/1"});
  ASSERT_EQ(0, Run());
  EXPECT_NE(std::string::npos,
            node_->console.text().find("AKA... Found! Zone match only.\nPosting MSG [2:5020/1 -=> 2:32767/1]... "));
  // The probe line keeps the domain.
  EXPECT_NE(std::string::npos, Outbound(1).find("\r\n#2:5020/1@fidonet\r\n"));
}

// 3:712/45 is listed earlier, but zone 2 is probed first and ends the search. Within zone 2 the
// match on net 5020 beats 2:463/7.
TEST_F(UsageNotificationTest, ProbePrefersNet5020InTheLowestZone) {
  Build({"1:1/1", "3:712/45", "2:463/7", "2:5020/3@fidonet"});
  ASSERT_EQ(0, Run());
  EXPECT_NE(std::string::npos, Outbound(1).find("\r\n#Sergey Sysop\r\n#2:5020/3@fidonet\r\n"));
}

// Zone 1 has a recipient, so the message is posted, but zones 1 and 9 lie outside the probed range
// of 2 to 7.
TEST_F(UsageNotificationTest, NoProbeZoneGivesABareLine) {
  Build({"1:32767/5", "9:1/1"});
  ASSERT_EQ(0, Run());
  EXPECT_NE(std::string::npos, Outbound(1).find("\r\n#Sergey Sysop\r\n#\r\n#The Quiet Harbour\r\n"));
}

// The stop comes before Mail_Out is even looked up, so the outbound folder stays empty.
TEST_F(UsageNotificationTest, NoMatchingZoneStopsWithoutAMessage) {
  Build({"5:1/1", "6:2/2"});
  ASSERT_EQ(1, Run());
  EXPECT_TRUE(node_->fs.FilesIn("C:\\TMAIL\\OUT").empty());
  EXPECT_NE(std::string::npos,
            node_->console.text().find("Searching for matching AKA... \n\nNo matching AKA found!\n"));
  EXPECT_NE(std::string::npos, node_->Log().find("Posting Mode!\r\nNo matching AKA found!\r\n---\r\n\r\n\r\n"));
}

TEST_F(UsageNotificationTest, DateTimeAndYearComeFromOneClockReading) {
  Build({"2:5020/1"});
  // The clock crosses New Year between any two readings, so texts taken from
  // two readings would disagree in date, time and year.
  node_->clock.SetReadings({{2026, 12, 31, 23, 59, 59}, {2027, 1, 1, 0, 0, 0}});
  ASSERT_EQ(0, Run());
  std::string date_time(Outbound(1).c_str() + 144);
  // Either reading will do as long as it is used whole; a mix such as "31 Dec 27" fails.
  EXPECT_TRUE(date_time == "31 Dec 26  23:59:59" || date_time == "01 Jan 27  00:00:00") << date_time;
  std::string log = node_->Log();
  // The log's date is checked by itself, not against the message, so the two may come from
  // different readings.
  EXPECT_TRUE(log.find("Today: 31/12, 23:59:59\r\n") != std::string::npos ||
              log.find("Today: 01/01, 00:00:00\r\n") != std::string::npos)
      << log;
}

// Both runs share one node, so the second finds 1.msg in place and must take the next number.
TEST_F(UsageNotificationTest, TwoRunsPostTwoMessages) {
  Build({"2:5020/1"});
  ASSERT_EQ(0, Run());
  ASSERT_EQ(0, Run());
  EXPECT_EQ((std::vector<std::string>{"1.msg", "2.msg"}), node_->fs.FilesIn("C:\\TMAIL\\OUT"));
}

TEST_F(UsageNotificationTest, MessageThatCannotBeCreatedIsAFatalStop) {
  Build({"2:5020/1"});
  // The two bytes read as 65535, the highest 16-bit number, and the folder yields no number for a
  // new message. The explicit length keeps the string at exactly two bytes.
  node_->fs.AddFile("C:\\TMAIL\\OUT\\lastread", std::string("\xFF\xFF", 2));
  ASSERT_EQ(1, Run());
  EXPECT_NE(std::string::npos, node_->Log().find("Posting MSG [2:5020/1 -=> 2:32767/1]... Error! :(\r\n---\r\n"));
  EXPECT_EQ(std::string::npos, node_->Log().find("Done!"));
}

}  // namespace
}  // namespace wfy::run
