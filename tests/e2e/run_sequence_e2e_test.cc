// The run's frame seen from outside: log, banner, usage, date check, stops.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/e2e_support.h"

namespace wfy::e2e {
namespace {

// Shared by every run in this file, so the screen and log texts can be compared literally.
const std::map<std::string, std::string> kPlainC = {{"LC_ALL", "C"}, {"NO_COLOR", ""}};

const std::string kUsageScreen =
    "            Usage: WFY.EXE <language><tmail_ctl> <date> [log_name]\n"
    "\n"
    "               language  - this is a letter, which designates\n"
    "                           the language of t-mail chat.log file.\n"
    "                           Supported: R - russian, E - English.\n"
    "               tmail_ctl - this is the full name of your main\n"
    "                           t-mail control file (t-mail.ctl)\n"
    "               date      - this is a date in dd/mm format.\n"
    "                           Can also be \"0\" - means today,\n"
    "                           \"-1\", which means yesterday, or \"i\",\n"
    "                           which will make Wordferry generate\n"
    "                           \"Usage Notification\" (See manual).\n"
    "               log_name  - this is the name of log-file created\n"
    "                           by Wordferry. \"WFY.LOG\" is default.\n"
    "\n"
    "                See manual for finding out how does it work!!\n";

// Follows SessionHeader() in the log. It opens with a CR LF of its own, which the entries for a
// bad date below do not have.
const std::string kUsageLogEntry = "\r\nIncorrect number of parametrs!\r\n---\r\n\r\n\r\n";

TEST(RunSequenceE2E, NoArgumentsShowsUsageAndLogsIt) {
  TempDir dir;
  RunResult run = RunWfy(dir.path(), {}, kPlainC);
  EXPECT_EQ(64, run.exit_status);
  // Position 0, not merely found: nothing may be printed ahead of the banner.
  EXPECT_EQ(0u, run.out.find(BannerScreen())) << run.out;
  EXPECT_EQ(kUsageScreen, AfterBanner(run.out));
  // The complaint goes to stderr with a bare LF, while the log holds the same words with CR LF.
  EXPECT_EQ("Incorrect number of parametrs!\n", run.err);
  EXPECT_TRUE(LogMatches(CreationHeader() + SessionHeader() + kUsageLogEntry, ReadFile(dir / "wfy.log")));
}

TEST(RunSequenceE2E, OneArgumentIsTooFewToo) {
  TempDir dir;
  // The folder holds no t-mail.ctl, yet the usage screen is what must come out: the count of
  // arguments is judged before the control file matters.
  RunResult run = RunWfy(dir.path(), {"t-mail.ctl"}, kPlainC);
  EXPECT_EQ(64, run.exit_status);
  EXPECT_EQ(kUsageScreen, AfterBanner(run.out));
}

TEST(RunSequenceE2E, LogIsAppendedAcrossRuns) {
  TempDir dir;
  WriteFile(dir / "wfy.log", "earlier runs\r\n");
  RunWfy(dir.path(), {}, kPlainC);
  RunWfy(dir.path(), {}, kPlainC);
  // No CreationHeader() here: the log already existed, so each run adds only its session header
  // and entry, after the text that was there.
  EXPECT_TRUE(LogMatches("earlier runs\r\n" + SessionHeader() + kUsageLogEntry + SessionHeader() + kUsageLogEntry,
                         ReadFile(dir / "wfy.log")));
}

TEST(RunSequenceE2E, ThirdArgumentNamesTheLogAndAFourthChangesNothing) {
  TempDir dir;
  // "1/12" has a one-digit day, so the run stops at the date check. By then the log is already
  // open under the name given, which is why my.log can hold the complaint.
  RunResult run = RunWfy(dir.path(), {"t-mail.ctl", "1/12", "my.log", "extra"}, kPlainC);
  EXPECT_EQ(64, run.exit_status);
  EXPECT_FALSE(PathExists(dir / "wfy.log"));
  EXPECT_TRUE(LogMatches(CreationHeader() + SessionHeader() +
                             "Invalid date format! Must be \"dd/mm\", \"0\", \"-1\" or \"i\"!\r\n---\r\n\r\n\r\n",
                         ReadFile(dir / "my.log")));
}

TEST(RunSequenceE2E, BadDateIsAFatalStopAfterTheUnfinishedLine) {
  TempDir dir;
  RunResult run = RunWfy(dir.path(), {"t-mail.ctl", "5/03"}, kPlainC);
  EXPECT_EQ(64, run.exit_status);
  // The first LF ends the unfinished "Checking date... " line and the second leaves a blank one.
  // Unlike the usage complaint, this message is expected on stdout.
  EXPECT_EQ("Checking date... \n\nInvalid date format! Must be \"dd/mm\", \"0\", \"-1\" or \"i\"!\n",
            AfterBanner(run.out));
  // The log gets the complaint without the "Checking date... " text that the screen shows.
  EXPECT_TRUE(LogMatches(CreationHeader() + SessionHeader() +
                             "Invalid date format! Must be \"dd/mm\", \"0\", \"-1\" or \"i\"!\r\n---\r\n\r\n\r\n",
                         ReadFile(dir / "wfy.log")));
}

TEST(RunSequenceE2E, LogInAMissingFolderStopsBeforeTheBanner) {
  TempDir dir;
  // "0" is a valid date, so the log's folder is the only thing wrong that this run reaches.
  RunResult run = RunWfy(dir.path(), {"t-mail.ctl", "0", "nodir/x.log"}, kPlainC);
  EXPECT_EQ(1, run.exit_status);
  // Compares the whole of stdout, without AfterBanner(), so a banner printed before the log is
  // opened would fail here.
  EXPECT_EQ("\n\nCANNOT ACCESS LOG FILE!!!\n\n\n", run.out);
  // An empty folder means that nodir was not created and that the run did not fall back to a
  // default wfy.log.
  EXPECT_EQ((std::vector<std::string>{}), ListDir(dir.path()));
}

TEST(RunSequenceE2E, ReadOnlyLogIsNotTouched) {
  TempDir dir;
  WriteFile(dir / "wfy.log", "keep me\r\n");
  chmod((dir / "wfy.log").c_str(), 0444);
  RunResult run = RunWfy(dir.path(), {}, kPlainC);
  EXPECT_EQ(1, run.exit_status);
  EXPECT_EQ("\n\nCANNOT ACCESS LOG FILE!!!\n\n\n", run.out);
  // The same bytes as before: the refused run has neither truncated the log nor added to it.
  EXPECT_EQ("keep me\r\n", ReadFile(dir / "wfy.log"));
}

TEST(RunSequenceE2E, LogNameInAnotherLetterCaseIsTheSameFile) {
  TempDir dir;
  WriteFile(dir / "WFY.LOG", "dos wrote me\r\n");
  RunWfy(dir.path(), {}, kPlainC);
  // On a case-sensitive file system a plain open of wfy.log would create a second file beside
  // WFY.LOG; the single entry shows that the existing name was found and used.
  EXPECT_EQ((std::vector<std::string>{"WFY.LOG"}), ListDir(dir.path()));
  EXPECT_TRUE(LogMatches("dos wrote me\r\n" + SessionHeader() + kUsageLogEntry, ReadFile(dir / "WFY.LOG")));
}

}  // namespace
}  // namespace wfy::e2e
