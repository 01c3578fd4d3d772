/*
 * Runs a Reporter on a fake file system, clock and console, and compares the exact text that
 * reaches the screen and the log. The recorded console ends lines with \n and the log with \r\n,
 * so one message is expected in two forms. Stops are caught as exceptions, after which the log's
 * closing lines and the final colour can still be checked.
 */
#include "report/reporter.h"

#include <gtest/gtest.h>

#include "platform/io_failure.h"
#include "support/fake_host.h"
#include "support/recording_console.h"

namespace wfy::report {
namespace {

// Each test starts with an empty wfy.log already attached, so Log() returns just what the test
// itself caused to be written.
class ReporterTest : public ::testing::Test {
 protected:
  ReporterTest() : reporter_(console_, clock_) {
    fs_.AddFile("wfy.log", "");
    std::unique_ptr<platform::OutputFile> log;
    // EXPECT, because an ASSERT macro returns from its function and cannot be used in a
    // constructor.
    EXPECT_TRUE(fs_.OpenAppend("wfy.log", &log).ok());
    reporter_.AttachLog(std::move(log), "wfy.log");
  }
  std::string Log() const { return fs_.Contents("wfy.log"); }

  support::FakeFileSystem fs_;
  support::FakeClock clock_{{2026, 3, 5, 9, 7, 2}};
  support::RecordingConsole console_;
  // Declared last, so that it is built after the console and clock it refers to and destroyed
  // before them, together with the log it owns.
  Reporter reporter_;
};

TEST_F(ReporterTest, BannerLinesAreFramedAndSeventyNineBytes) {
  EXPECT_EQ(79u, BannerLine1().size());
  EXPECT_EQ(79u, BannerLine2().size());
  EXPECT_TRUE(BannerLine2().StartsWith(" \xB3[-------=\xF0\xB3 "));
  EXPECT_TRUE(BannerLine2().EndsWith(" \xB3\xF0=-------]\xB3"));
  reporter_.ShowBanner();
  EXPECT_EQ(BannerLine1().str() + "\n" + BannerLine2().str() + "\n", console_.text());
  EXPECT_EQ(14, console_.ColourOf("Wordferry v6.0. CHAT.LOG"));
  // The second banner line's colour stays set after the banner.
  EXPECT_EQ(11, console_.colour());
  EXPECT_EQ("", Log());
}

TEST_F(ReporterTest, SessionHeaderGoesToTheLogOnly) {
  reporter_.WriteSessionHeader();
  EXPECT_EQ("---\r\nToday: 05/03, 09:07:02\r\n", Log());
  EXPECT_EQ("", console_.text());
}

TEST_F(ReporterTest, SessionHeaderTakesOneClockReading) {
  // A clock that crosses New Year between any two readings: a date and a time
  // from different readings would disagree.
  clock_.SetReadings({{2026, 12, 31, 23, 59, 59}, {2027, 1, 1, 0, 0, 0}});
  reporter_.WriteSessionHeader();
  EXPECT_EQ("---\r\nToday: 31/12, 23:59:59\r\n", Log());
  EXPECT_EQ(1, clock_.reads());
}

TEST_F(ReporterTest, WritersPutTheSameBytesOnScreenAndInTheLog) {
  reporter_.WriteBoth("Searching for C:\\LOG\\CHAT.LOG... ");
  reporter_.WriteLineBoth("OK!");
  reporter_.WriteLineScreen("screen only");
  reporter_.WriteLineLog("log only");
  EXPECT_EQ("Searching for C:\\LOG\\CHAT.LOG... OK!\nscreen only\n", console_.text());
  EXPECT_EQ("Searching for C:\\LOG\\CHAT.LOG... OK!\r\nlog only\r\n", Log());
}

TEST_F(ReporterTest, UsageStopLogsOnlyTheComplaint) {
  EXPECT_THROW(reporter_.ShowUsageAndStop(), RunStopped);
  // In order: the empty line and the complaint from ShowUsageAndStop, then "---" and two empty
  // lines from CloseLog.
  EXPECT_EQ("\r\nIncorrect number of parametrs!\r\n---\r\n\r\n\r\n", Log());
  EXPECT_EQ(std::string::npos, console_.text().find("parametrs"));
  EXPECT_EQ(12, console_.ColourOf("Usage: WFY.EXE"));
  EXPECT_EQ(7, console_.colour());
}

TEST_F(ReporterTest, FatalStopAfterAnUnfinishedLine) {
  reporter_.WriteScreen("Checking date... ");
  EXPECT_THROW(reporter_.FatalStop("Bad!"), RunStopped);
  // The first \n ends the open line and the second makes the blank one. The unfinished text went
  // to the screen only, so the log begins with the message.
  EXPECT_EQ("Checking date... \n\nBad!\n", console_.text());
  EXPECT_EQ("Bad!\r\n---\r\n\r\n\r\n", Log());
  EXPECT_EQ(12, console_.ColourOf("Bad!"));
  EXPECT_EQ(7, console_.colour());
}

TEST_F(ReporterTest, MissingKeyMessageQuotesTheKeyword) {
  EXPECT_THROW(reporter_.FatalMissingKey("SysOp"), RunStopped);
  EXPECT_EQ("Cannot find valid \"SysOp\" variable in t-mail control file!\r\n---\r\n\r\n\r\n", Log());

}

TEST_F(ReporterTest, MissingKeyMessageOfALongKeywordLosesItsEnd) {
  std::string keyword(250, 'K');
  EXPECT_THROW(reporter_.FatalMissingKey(keyword), RunStopped);
  std::string message = "Cannot find valid \"" + keyword + "\" variable in t-mail control file!";
  // After the 19 bytes before the keyword, 236 of its 250 letters fit into the 255. The line end
  // is added outside that limit and survives.
  EXPECT_EQ(message.substr(0, 255) + "\r\n---\r\n\r\n\r\n", Log());
}

// The note on an unreadable lastread comes while "Creating MSG [...]... "
// waits for its outcome: it follows that line instead of breaking it.
TEST_F(ReporterTest, UnreadableLastreadNoteFollowsTheLineBeingWritten) {
  const std::string note =
      "Cannot read C:\\IN\\lastread! New messages go above 12, the highest message number in the folder.";
  reporter_.WriteBoth("Creating MSG [2:5020/2 -=> 2:5020/1]... ");
  reporter_.NoteUnreadableLastRead("C:\\IN\\lastread", 12);
  // The line is open on the screen and in the log, so the note waits, and standard error does not
  // have it yet either.
  EXPECT_EQ(std::vector<std::string>{}, console_.error_copies());
  // The log's line ends first, but the screen's is still open and holds the note back; ending that
  // one releases it.
  reporter_.WriteLineLogFirst("Success!");
  reporter_.NoteUnreadableLastRead("C:\\OUT\\lastread", 0);  // no line open: at once
  EXPECT_EQ("Creating MSG [2:5020/2 -=> 2:5020/1]... Success!\n" + note + "\n" +
                "Cannot read C:\\OUT\\lastread! New messages go above 0, the highest message number in the folder.\n",
            console_.text());
  EXPECT_EQ("Creating MSG [2:5020/2 -=> 2:5020/1]... Success!\r\n" + note + "\r\n" +
                "Cannot read C:\\OUT\\lastread! New messages go above 0, the highest message number in the folder.\r\n",
            Log());
  // One copy for each note and none for "Success!". ASSERT keeps the index below within the list.
  ASSERT_EQ(2u, console_.error_copies().size());
  EXPECT_EQ(note, console_.error_copies()[0]);
}

TEST_F(ReporterTest, FailedLogWriteIsAnIoStop) {
  fs_.FailWrite(1);
  try {
    reporter_.WriteLineBoth("Done!");
    // Without this, a write that threw nothing would pass the catch unnoticed.
    FAIL() << "no failure";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kDiskWriteError, failure.code);
    EXPECT_EQ("I/O error 101 (disk write error) writing wfy.log", platform::IoFailureLine(failure));
  }
  EXPECT_EQ("Done!\n", console_.text());  // the screen is written first
}

}  // namespace
}  // namespace wfy::report
