// The full-screen layout on a real POSIX terminal (tmux), read back from its screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/expected_version.h"

namespace wfy::e2e {
namespace {

std::string Capture(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(screen.substr(start, end - start));
  return rows;
}

class TmuxScreen {
 public:
  // A tmux server of its own for every screen: a server that is still
  // shutting down must not be asked for the next session.
  explicit TmuxScreen(const std::string& dir)
      : socket_("wfy-test-" + std::to_string(getpid()) + "-" + std::to_string(next_id_++)), dir_(dir) {}
  // A server already gone is fine: nothing is left to clean up.
  ~TmuxScreen() { std::ignore = std::system(("tmux -L " + socket_ + " kill-server >/dev/null 2>&1").c_str()); }

  // Starts the program in an 80x25 terminal; the shell then waits so that
  // the screen can be read after the program ended.
  void Start(const std::string& args) {
    Launch(args);
    WaitForEnd();
  }
  // Starts the program and returns at once. The shell survives a Ctrl-C or
  // Ctrl-\\ (its trap is a handler, so the program gets the signal's
  // default), writes the exit status and then one line of its own: "after".
  void Launch(const std::string& args, const std::string& env = "") {
    LaunchCommand(Program(args, env));
  }
  // The same around any shell command line.
  void LaunchCommand(const std::string& command_line) {
    std::string inner = "trap : INT QUIT; cd '" + dir_ + "' && " + command_line +
                        "; echo \"exit=\\$?\" > status.txt; echo after; sleep 60";
    std::string command = "tmux -L " + socket_ + " new-session -d -x 80 -y 25 \"" + inner + "\"";
    ASSERT_EQ(0, std::system(command.c_str()));
  }
  // An interactive shell with job control, for Ctrl-Z and fg.
  void StartShell() {
    std::string command = "tmux -L " + socket_ + " new-session -d -x 80 -y 25 \"cd '" + dir_ +
                          "' && PS1='$ ' bash --norc --noprofile -i\"";
    ASSERT_EQ(0, std::system(command.c_str()));
  }
  // The program's command line: program, arguments and the test's variables.
  std::string Program(const std::string& args, const std::string& env = "") const {
    return "LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm " + env + " '" + WFY_BINARY + "' " + args;
  }
  // Sends keys as tmux names them ("C-c", "Enter"), or text typed literally.
  void Keys(const std::string& keys) {
    ASSERT_EQ(0, std::system(("tmux -L " + socket_ + " send-keys " + keys).c_str()));
  }
  void Type(const std::string& text) {
    std::string quoted;
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    Keys("-l '" + quoted + "'");
    Keys("Enter");
  }
  void WaitForEnd() {
    for (int i = 0; i < 400 && !PathExists(dir_ + "/status.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(PathExists(dir_ + "/status.txt"));
    ASSERT_TRUE(WaitForText("after"));
  }
  // True once some row of the screen holds `text`.
  bool WaitForText(const std::string& text) {
    for (int i = 0; i < 400; ++i) {
      if (Shows(text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  bool Shows(const std::string& text) {
    for (const std::string& row : Text())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  // A tmux format, e.g. "#{cursor_flag}".
  std::string Query(const std::string& format) {
    std::string value = Capture("tmux -L " + socket_ + " display -p '" + format + "'");
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  std::vector<std::string> Text() { return Rows(Capture("tmux -L " + socket_ + " capture-pane -p")); }
  std::vector<std::string> WithColours() { return Rows(Capture("tmux -L " + socket_ + " capture-pane -p -e")); }

 private:
  static inline int next_id_ = 0;
  std::string socket_;
  std::string dir_;
};

TEST(TerminalE2EPosix, BannerAndUsageScreenStandWhereTheyBelong) {
  ASSERT_EQ(0, std::system("command -v tmux >/dev/null")) << "tmux is needed for this test";
  TempDir dir;
  TmuxScreen screen(dir.path());
  screen.Start("2>errors.txt");
  EXPECT_EQ("exit=64\n", ReadFile(dir / "status.txt"));
  // The stop line is on the terminal already: standard error gets nothing.
  EXPECT_EQ("", ReadFile(dir / "errors.txt"));
  std::vector<std::string> rows = screen.Text();
  ASSERT_GE(rows.size(), 21u);
  EXPECT_EQ(std::string(" \u2502[-------=\u0401\u2502 Wordferry v") + support::kExpectedVersion +
                ". CHAT.LOG -=> NetMail Smart Converter \u2502\u0401=-------]\u2502",
            rows[0]);
  EXPECT_EQ(0u, rows[1].find(" \u2502[-------=\u0401\u2502 "));
  EXPECT_EQ("", rows[2]);
  EXPECT_EQ("", rows[3]);
  EXPECT_EQ("", rows[4]);
  // Usage rows 6 to 21, shifted one column by the work window.
  EXPECT_EQ("             Usage: WFY.EXE <language><tmail_ctl> <date> [log_name]", rows[5]);
  EXPECT_EQ("", rows[6]);
  EXPECT_EQ("                 See manual for finding out how does it work!!", rows[20]);

  std::vector<std::string> coloured = screen.WithColours();
  ASSERT_GE(coloured.size(), 6u);
  EXPECT_NE(std::string::npos, coloured[0].find("\x1b[93m")) << coloured[0];  // yellow
  EXPECT_NE(std::string::npos, coloured[1].find("\x1b[96m")) << coloured[1];  // light cyan
  EXPECT_NE(std::string::npos, coloured[5].find("\x1b[91m")) << coloured[5];  // light red
}

TEST(TerminalE2EPosix, FatalStopLeavesTheTerminalUsable) {
  TempDir dir;
  TmuxScreen screen(dir.path());
  screen.Start("t-mail.ctl 1/12");
  std::vector<std::string> rows = screen.Text();
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(" Checking date...", rows[3]);  // capture-pane drops trailing blanks
  EXPECT_EQ("", rows[4]);
  EXPECT_EQ(" Invalid date format! Must be \"dd/mm\", \"0\", \"-1\" or \"i\"!", rows[5]);
  EXPECT_NE(std::string::npos, ReadFile(dir / "wfy.log").find("Invalid date format!"));
}

TEST(TerminalE2EPosix, HelpIsPlainLinesAtTheCursorWithoutTheScreen) {
  TempDir dir;
  TmuxScreen screen(dir.path());
  screen.Start("--help 2>errors.txt");
  EXPECT_EQ("exit=0\n", ReadFile(dir / "status.txt"));
  // The text scrolls like any command's; its end stands above the shell's line.
  std::vector<std::string> rows = screen.Text();
  auto after = std::find(rows.begin(), rows.end(), "after");
  ASSERT_NE(rows.end(), after);
  ASSERT_NE(rows.begin(), after);
  EXPECT_EQ(0u, after[-1].find("More: man wfy")) << after[-1];
  for (const std::string& row : rows) EXPECT_EQ(std::string::npos, row.find("NetMail Smart Converter")) << row;
  EXPECT_EQ("", ReadFile(dir / "errors.txt"));
  EXPECT_FALSE(PathExists(dir / "wfy.log"));
}

// A node on drive C: (dir/c) whose chat log holds `chats` chats to post.
void LayBusyNode(const TempDir& dir, int chats) {
  MakeDirs(dir / "c/TMAIL/NETMAIL");
  CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node/TMAIL/t-mail.lng", dir / "c/TMAIL/t-mail.lng");
  WriteFile(dir / "c/TMAIL/T-MAIL.CTL",
            "SysOp S\r\nMail_In C:\\TMAIL\\NETMAIL\r\nAddress 2:5020/1\r\nChat_Log CHAT.LOG\r\n");
  std::string log;
  for (int i = 0; i < chats; ++i) log += "--- 14/06 10:00 Chat with: A, 2:5020/2\r\n[A]\r\ntyped\r\n[S]\r\n---\r\n";
  WriteFile(dir / "c/TMAIL/CHAT.LOG", log);
}

const char* kBusyNodeArgs = "'C:\\TMAIL\\T-MAIL.CTL' 14/06";
std::string BusyNodeEnv(const TempDir& dir) { return "WFY_DRIVE_C='" + dir / "c" + "'"; }

// The shell's line "after" comes directly below the last row the run wrote,
// in the terminal's default colours, with the cursor shown. A key sent to
// the terminal (Ctrl-C) is echoed where its cursor was at that moment, which
// may be that row: "^C" there is the terminal's, not the run's.
void ExpectTerminalGivenBack(TmuxScreen& screen) {
  EXPECT_EQ("1", screen.Query("#{cursor_flag}"));
  std::vector<std::string> rows = screen.Text();
  std::vector<std::string> coloured = screen.WithColours();
  auto is_after = [](const std::string& row) {
    if (!row.starts_with("after")) return false;
    std::string rest = row.substr(5);
    rest.erase(0, rest.find_first_not_of(' '));
    return rest.empty() || rest == "^C" || rest == "^\\";
  };
  int after = -1;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (is_after(rows[i])) after = static_cast<int>(i);
  ASSERT_GT(after, 3) << "no line of the shell below the output:\n" << ::testing::PrintToString(rows);
  const auto row = static_cast<std::size_t>(after);
  std::string before_after = coloured[row].substr(0, coloured[row].find("after"));
  EXPECT_TRUE(before_after.empty() || before_after == "\x1b[39m\x1b[49m") << coloured[row];
  // The row above may be the empty one the cursor had just moved to.
  EXPECT_TRUE(!rows[row - 1].empty() || !rows[row - 2].empty()) << ::testing::PrintToString(rows);
}

TEST(TerminalE2EPosix, SigintEndsTheRunAndLeavesTheTerminalUsable) {
  TempDir dir;
  LayBusyNode(dir, 20000);  // enough chats to be stopped in the middle of them
  TmuxScreen screen(dir.path());
  screen.Launch(kBusyNodeArgs, BusyNodeEnv(dir));
  ASSERT_TRUE(screen.WaitForText("Success!"));
  // SIGINT to the program itself, as Ctrl-C sends it; the key would also make
  // the terminal echo "^C" wherever its cursor happens to be.
  std::string program = Capture("pgrep -P " + screen.Query("#{pane_pid}"));
  ASSERT_FALSE(program.empty());
  ASSERT_EQ(0, kill(std::stoi(program), SIGINT));
  screen.WaitForEnd();
  EXPECT_EQ("exit=130\n", ReadFile(dir / "status.txt"));
  ExpectTerminalGivenBack(screen);
  std::string run_log = ReadFile(dir / "wfy.log");
  EXPECT_TRUE(run_log.ends_with("\r\nRun interrupted by SIGINT!\r\n---\r\n\r\n\r\n")) << run_log;
  for (const std::string& name : ListDir(dir / "c/TMAIL/NETMAIL"))
    EXPECT_TRUE(ReadFile(dir / ("c/TMAIL/NETMAIL/" + name)).ends_with(TearLine())) << name;
}

// Ctrl-\\ ends a run as SIGTERM does, and the process then dies by SIGQUIT
// without leaving a core.
TEST(TerminalE2EPosix, CtrlBackslashEndsTheRunCleanlyWithoutACore) {
  TempDir dir;
  LayBusyNode(dir, 20000);
  TmuxScreen screen(dir.path());
  // Cores allowed, as a sysop's shell may: the run must still leave none.
  screen.LaunchCommand("ulimit -c unlimited 2>/dev/null; " + screen.Program(kBusyNodeArgs, BusyNodeEnv(dir)));
  ASSERT_TRUE(screen.WaitForText("Success!"));
  screen.Keys("'C-\\'");
  screen.WaitForEnd();
  EXPECT_EQ("exit=" + std::to_string(128 + SIGQUIT) + "\n", ReadFile(dir / "status.txt"));
  ExpectTerminalGivenBack(screen);
  std::string run_log = ReadFile(dir / "wfy.log");
  EXPECT_TRUE(run_log.ends_with("\r\nRun interrupted by SIGQUIT!\r\n---\r\n\r\n\r\n")) << run_log;
  for (const std::string& name : ListDir(dir.path())) EXPECT_FALSE(name.starts_with("core")) << name;
}

// Ctrl-Z gives the shell a usable terminal; fg draws the screen again and the
// run goes on to its end.
TEST(TerminalE2EPosix, CtrlZGivesTheTerminalBackAndFgDrawsTheScreenAgain) {
  TempDir dir;
  LayBusyNode(dir, 600);
  TmuxScreen screen(dir.path());
  screen.StartShell();
  ASSERT_TRUE(screen.WaitForText("$"));
  // One job for the program and the lines after it.
  screen.Type("(" + screen.Program(kBusyNodeArgs, BusyNodeEnv(dir)) + "; echo \"exit=$?\" > status.txt; echo after)");
  ASSERT_TRUE(screen.WaitForText("Success!"));
  screen.Keys("C-z");
  ASSERT_TRUE(screen.WaitForText("Stopped"));
  EXPECT_EQ("1", screen.Query("#{cursor_flag}"));  // the cursor is shown while stopped
  std::vector<std::string> rows = screen.Text();
  std::vector<std::string> coloured = screen.WithColours();
  for (std::size_t i = 0; i < rows.size() && i < coloured.size(); ++i) {
    if (rows[i].find("Stopped") == std::string::npos) continue;
    // The shell's line in the terminal's own colours.
    std::string before = coloured[i].substr(0, coloured[i].find('['));
    EXPECT_TRUE(before.find("\x1b[9") == std::string::npos && before.find("\x1b[3") == std::string::npos)
        << ::testing::PrintToString(coloured[i]);
  }
  EXPECT_FALSE(PathExists(dir / "status.txt"));

  screen.Keys("C-l");  // only the prompt: what is there after fg is the program's drawing
  screen.Type("fg");
  bool redrawn = false;
  for (int i = 0; i < 400 && !redrawn && !PathExists(dir / "status.txt"); ++i) {
    rows = screen.Text();
    redrawn = !rows.empty() && rows[0].find(std::string("Wordferry v") + support::kExpectedVersion) != std::string::npos &&
              !screen.Shows("$ fg");
    if (!redrawn) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(redrawn) << ::testing::PrintToString(screen.Text());
  if (!PathExists(dir / "status.txt")) {
    EXPECT_EQ("0", screen.Query("#{cursor_flag}"));  // hidden again while the run goes on
  }
  screen.WaitForEnd();
  EXPECT_EQ("exit=0\n", ReadFile(dir / "status.txt"));
  ExpectTerminalGivenBack(screen);
  EXPECT_TRUE(ReadFile(dir / "wfy.log").ends_with("Done!\r\n---\r\n\r\n\r\n"));
}

// A calling shell loop stops at one Ctrl-C: the program dies by SIGINT, so
// the shell knows the user asked to stop.
TEST(TerminalE2EPosix, OneCtrlCEndsAShellLoopOfRuns) {
  TempDir dir;
  LayBusyNode(dir, 600);
  TmuxScreen screen(dir.path());
  WriteFile(dir / "loop.sh", "for i in 1 2 3; do " + screen.Program(kBusyNodeArgs, BusyNodeEnv(dir)) +
                                 "; echo \"run $i went on\" >> loop.txt; done\n");
  screen.LaunchCommand("bash loop.sh");
  ASSERT_TRUE(screen.WaitForText("Success!"));
  screen.Keys("C-c");
  screen.WaitForEnd();
  EXPECT_EQ("exit=130\n", ReadFile(dir / "status.txt"));
  EXPECT_FALSE(PathExists(dir / "loop.txt")) << ReadFile(dir / "loop.txt");
  std::string run_log = ReadFile(dir / "wfy.log");
  EXPECT_EQ(1u, Count(run_log, "Today:")) << "one run only";
  EXPECT_TRUE(run_log.ends_with("\r\nRun interrupted by SIGINT!\r\n---\r\n\r\n\r\n")) << run_log;
  ExpectTerminalGivenBack(screen);
}

}  // namespace
}  // namespace wfy::e2e
