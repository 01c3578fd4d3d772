// Every way a run ends, seen by a scheduler: the exit status, and what
// reaches standard error when standard output is not a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef WFY_E2E_WINE
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "e2e/e2e_support.h"
#include "support/expected_version.h"
#include "support/node_fixture.h"

namespace wfy::e2e {
namespace {

using support::DosLines;
using support::LanguageFileBytes;

#ifdef WFY_E2E_WINE
// A plain constant rather than a macro, so both platforms' expectations compile in each build and
// the tests choose between them at run time.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

const std::vector<std::string> kControlLines = {"SysOp S", "Mail_In NETMAIL", "Mail_Out OUT", "Address 2:5020/1",
                                           "Chat_Log CHAT.LOG"};

// A node in the current folder with one chat of 14/06 to post.
void LayStatusNode(const TempDir& dir) {
  WriteFile(dir / "t-mail.lng", LanguageFileBytes(130));
  WriteFile(dir / "T-MAIL.CTL", DosLines(kControlLines));
  // The header's date is what the argument 14/06 finds and 15/06 misses; its address 2:5020/2
  // becomes the sender in the expected "2:5020/2 -=> 2:5020/1".
  WriteFile(dir / "CHAT.LOG", DosLines({"--- 14/06 10:00 Chat with: A, 2:5020/2", " * note", "[S]", "hello", "---"}));
  MakeDirs(dir / "NETMAIL");
  MakeDirs(dir / "OUT");
}

// The control file without the line that starts with `keyword`, or with
// `replacement` in its place.
std::function<void(const TempDir&)> ControlWithout(const std::string& keyword, const std::string& replacement = "") {
  // Captures by value, because the returned function is called after both parameters are gone.
  return [=](const TempDir& dir) {
    std::vector<std::string> lines;
    for (const std::string& line : kControlLines) {
      // rfind from position 0 is a prefix test. The added space makes the whole keyword match:
      // "Mail_In " takes "Mail_In NETMAIL" and passes over "Mail_Out OUT".
      if (line.rfind(keyword + " ", 0) != 0) {
        lines.push_back(line);
      } else if (!replacement.empty()) {
        lines.push_back(replacement);
      }
    }
    // Overwrites the control file that LayStatusNode wrote, so it has to run after it.
    WriteFile(dir / "T-MAIL.CTL", DosLines(lines));
  };
}

std::function<void(const TempDir&)> WriteInto(const std::string& path, const std::string& bytes) {
  return [=](const TempDir& dir) { WriteFile(dir / path, bytes); };
}

// Each row lays a good node, spoils at most one thing in it, and runs the program once. Wrong
// arguments end with 64, a failed run with 1, and a run with nothing to post still counts as 0.
TEST(ExitStatusE2E, EveryEndHasItsStatusAndStream) {
  const std::string kNotADate = "Invalid date format! Must be \"dd/mm\", \"0\", \"-1\" or \"i\"!";
  const struct {
    const char* name;
    // Runs between laying the node and starting the program; nullptr leaves the node as laid.
    std::function<void(const TempDir&)> change;
    std::vector<std::string> args;
    int status;
    // Empty means that standard error must stay silent. The last row splits its literal after
    // \xB3, because a hex escape takes in every hex digit that follows and would swallow the C of
    // "Creating".
    std::string err;     // standard error, exactly
    std::string screen;  // a text standard output holds
  } kCases[] = {
      {"chats posted", nullptr, {"T-MAIL.CTL", "14/06"}, 0, "", "Success!\nDone!\n"},
      {"nothing to post", nullptr, {"T-MAIL.CTL", "15/06"}, 0, "", "Done!\n"},
      {"usage notification posted", nullptr, {"T-MAIL.CTL", "i"}, 0, "", "Success!\nDone!\n"},
      {"no arguments", nullptr, {}, 64, "Incorrect number of parametrs!\n", "Usage: WFY.EXE"},
      {"one argument", nullptr, {"T-MAIL.CTL"}, 64, "Incorrect number of parametrs!\n", "Usage: WFY.EXE"},
      {"not a date", nullptr, {"T-MAIL.CTL", "5/03"}, 64, kNotADate + "\n", kNotADate + "\n"},
      {"--help with more words is a run as before", nullptr, {"--help", "x"}, 64, kNotADate + "\n", kNotADate},
      {"log not accessible", nullptr, {"T-MAIL.CTL", "14/06", "nodir/x.log"}, 1, "CANNOT ACCESS LOG FILE!!!\n",
       "\n\nCANNOT ACCESS LOG FILE!!!\n\n\n"},
      {"language file missing", [](const TempDir& dir) { std::remove((dir / "t-mail.lng").c_str()); },
       {"T-MAIL.CTL", "14/06"}, 1, "Cannot find t-mail language file!\n", "Cannot find t-mail language file!\n"},
      {"control file missing", nullptr, {"OTHER.CTL", "14/06"}, 1, "Cannot find t-mail control file!\n",
       "Cannot find t-mail control file!\n"},
      {"no SysOp", ControlWithout("SysOp"), {"T-MAIL.CTL", "14/06"}, 1,
       "Cannot find valid \"SysOp\" variable in t-mail control file!\n", "\"SysOp\" variable"},
      {"Mail_In folder missing", ControlWithout("Mail_In", "Mail_In NOWHERE"), {"T-MAIL.CTL", "14/06"}, 1,
       "Cannot find valid \"Mail_In\" variable in t-mail control file!\n", "\"Mail_In\" variable"},
      {"no Address", ControlWithout("Address"), {"T-MAIL.CTL", "14/06"}, 1,
       "Cannot find valid \"Address\" variable in t-mail control file!\n", "\"Address\" variable"},
      {"no Chat_Log", ControlWithout("Chat_Log"), {"T-MAIL.CTL", "14/06"}, 1,
       "Cannot find valid \"Chat_Log\" variable in t-mail control file!\n", "\"Chat_Log\" variable"},
      {"no robot address shares a zone", ControlWithout("Address", "Address 5:1/1"), {"T-MAIL.CTL", "i"}, 1,
       "No matching AKA found!\n", "No matching AKA found!\n"},
      {"notification not written", WriteInto("OUT/lastread", "\xFF\xFF"), {"T-MAIL.CTL", "i"}, 1, "Error! :(\n",
       "\n\nError! :(\n"},
      {"chat not written: the run goes on to Done!", WriteInto("NETMAIL/lastread", "\xFF\xFF"),
       {"T-MAIL.CTL", "14/06"}, 1, "  \xB3" "Creating MSG [2:5020/2 -=> 2:5020/1]... Error! :(\n",
       "Creating MSG [2:5020/2 -=> 2:5020/1]... Error! :(\nDone!\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so no log, message or changed lastread carries over to the next one.
    TempDir dir;
    LayStatusNode(dir);
    if (c.change) c.change(dir);
    // LC_ALL overrides the other locale variables, so the tester's own settings cannot change the
    // run.
    RunResult run = RunWfy(dir.path(), c.args, {{"LC_ALL", "C"}});
    EXPECT_EQ(c.status, run.exit_status);
    EXPECT_EQ(c.err, run.err);
    EXPECT_NE(std::string::npos, run.out.find(c.screen)) << run.out;
  }
}

// An I/O stop's line goes to standard error alone, as it always did.
TEST(ExitStatusE2E, IoStopLineIsOnStandardErrorOnly) {
  TempDir dir;
  LayStatusNode(dir);
  // One byte where two are needed: the read runs out halfway. The two bytes FF FF used in the
  // table are read in full and lead to the chat's "Error! :(" instead.
  WriteFile(dir / "NETMAIL/lastread", "\x07");
  RunResult run = RunWfy(dir.path(), {"T-MAIL.CTL", "14/06"}, {{"LC_ALL", "C"}});
  EXPECT_EQ(100, run.exit_status);
  // Position 0 means nothing comes before the line; with the single line end counted below, it is
  // the whole of standard error.
  EXPECT_EQ(0u, run.err.find("I/O error 100 (read past end of file) reading ")) << run.err;
  EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  EXPECT_EQ(std::string::npos, run.out.find("I/O error")) << run.out;
}

#ifndef WFY_E2E_WINE  // POSIX signals: wine turns SIGTERM into no Windows event
// A signal that arrives while a chat's "Error! :(" line waits to go to
// standard error (a scheduler's pipe that is full) ends the run right there:
// the log tells of the interruption and the run never reaches "Done!".
TEST(ExitStatusE2EPosix, SignalWhileStandardErrorWaitsEndsTheRun) {
  TempDir dir;
  LayStatusNode(dir);
  WriteFile(dir / "NETMAIL/lastread", "\xFF\xFF");  // no number: the chat's line is copied to standard error
  int err[2];
  // Non-blocking for now, so that filling the pipe ends in an error instead of hanging the test.
  // Close-on-exec keeps these descriptors from leaking into the started program.
  ASSERT_EQ(0, ::pipe2(err, O_CLOEXEC | O_NONBLOCK));
  ::fcntl(err[1], F_SETPIPE_SZ, 4096);
  const std::string block(4096, 'x');
  // Writes of 4096 bytes are all or nothing on a Linux pipe. With room for 4096, the first block
  // fills it and the second fails with EAGAIN; a larger pipe just takes more rounds.
  while (::write(err[1], block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(EAGAIN, errno) << "the pipe was not filled";
  // Status flags belong to the open pipe, not to one descriptor, so the program's inherited
  // standard error blocks as well.
  ASSERT_EQ(0, ::fcntl(err[1], F_SETFL, 0));  // full, and a write to it waits
  // The screen goes where writes never wait, leaving standard error as the one place the run can
  // get stuck.
  int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = StartWfyWith(dir.path(), {"T-MAIL.CTL", "14/06"}, {{"LC_ALL", "C"}}, out, err[1]);
  ::close(out);
  ::close(err[1]);
  // The log has the line before standard error is written to; nothing in
  // between checks for a signal.
  auto logged = [&] {
    // The log does not exist until the program makes it, so its presence is checked before it is
    // read.
    return PathExists(dir / "wfy.log") && ReadFile(dir / "wfy.log").find("Error! :(") != std::string::npos;
  };
  // Polls every millisecond, giving up after about 30 seconds.
  for (int wait = 0; wait < 30000 && !logged(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(logged()) << "the chat's line never came";
  ASSERT_EQ(0, ::kill(pid, SIGTERM));
  // SIGTERM is 15, so 1015 is expected here. The reading end stays open and unread until the run
  // is over: closing it earlier would make the waiting write fail instead of wait.
  EXPECT_EQ(InterruptedStatus(SIGTERM), WaitForWfy(pid));
  ::close(err[0]);
  std::string log = ReadFile(dir / "wfy.log");
  // Matching the end of the log as one piece also proves the order: the chat's line, the
  // interruption, then the closing lines.
  EXPECT_TRUE(log.ends_with("Creating MSG [2:5020/2 -=> 2:5020/1]... Error! :(\r\nRun interrupted by SIGTERM!\r\n"
                            "---\r\n\r\n\r\n"))
      << log;
  EXPECT_EQ(std::string::npos, log.find("Done!")) << log;
}
#endif

TEST(ExitStatusE2E, HelpAndVersionShowOnlyTheirTextAndLeaveNoLog) {
  const std::string program = kWindows ? "wfy.exe" : "wfy";
  const struct {
    std::vector<std::string> args;
    std::string first_line;
  } kCases[] = {
      {{"--help"}, "Usage: " + program + " <control file> <date> [log file]    post chats as netmail\n"},
      {{"-h"}, "Usage: " + program + " <control file> <date> [log file]    post chats as netmail\n"},
      {{"--version"},
       program + " (Wordferry) " + support::kExpectedVersion +
           "\nCopyright (c) 2026 The Wordferry authors\nMIT licence"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0]);
    // Left empty, with no control or language file, so the answer cannot depend on a node.
    TempDir dir;
    RunResult run = RunWfy(dir.path(), c.args, {{"LC_ALL", "C"}});
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(0u, run.out.find(c.first_line)) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("CHAT.LOG -=> NetMail")) << "no banner";
    EXPECT_EQ("", run.err);
    // An empty listing rules out any other leftover file too.
    EXPECT_EQ(std::vector<std::string>{}, ListDir(dir.path())) << "no log";
  }
}

TEST(ExitStatusE2E, HelpLeavesAnExistingLogUntouched) {
  TempDir dir;
  WriteFile(dir / "wfy.log", "earlier runs\r\n");
  struct stat before {};
  ASSERT_EQ(0, stat((dir / "wfy.log").c_str(), &before));
  for (const char* word : {"--help", "--version"}) {
    RunResult run = RunWfy(dir.path(), {word}, {{"LC_ALL", "C"}});
    EXPECT_EQ(0, run.exit_status);
  }
  struct stat after {};
  ASSERT_EQ(0, stat((dir / "wfy.log").c_str(), &after));
  // The same bytes could have been written again, so the modification time is compared too, down
  // to nanoseconds because the runs may fall within the second of the first write.
  EXPECT_EQ("earlier runs\r\n", ReadFile(dir / "wfy.log"));
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// "/?" asks for help on Windows only; elsewhere it is one argument, too few.
TEST(ExitStatusE2E, SlashQuestionMarkIsHelpOnWindowsOnly) {
  TempDir dir;
  RunResult run = RunWfy(dir.path(), {"/?"}, {{"LC_ALL", "C"}});
  if (kWindows) {
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(0u, run.out.find("Usage: wfy.exe ")) << run.out;
    EXPECT_FALSE(PathExists(dir / "wfy.log"));
  } else {
    EXPECT_EQ(64, run.exit_status);
    EXPECT_EQ("Incorrect number of parametrs!\n", run.err);
    // A refused run is still logged, unlike a request for help.
    EXPECT_TRUE(PathExists(dir / "wfy.log"));
  }
}

}  // namespace
}  // namespace wfy::e2e
