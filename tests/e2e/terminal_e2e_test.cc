// The full-screen layout on a real terminal (tmux), read back from its screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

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
  ~TmuxScreen() { std::system(("tmux -L " + socket_ + " kill-server >/dev/null 2>&1").c_str()); }

  // Starts the program in an 80x25 terminal; the shell then waits so that
  // the screen can be read after the program ended.
  void Start(const std::string& args) {
    std::string inner = "cd '" + dir_ + "' && LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm '" WFY_BINARY "' " + args +
                        "; echo \"exit=$?\" > status.txt; sleep 60";
    std::string command = "tmux -L " + socket_ + " new-session -d -x 80 -y 25 \"" + inner + "\"";
    ASSERT_EQ(0, std::system(command.c_str()));
    for (int i = 0; i < 400 && !PathExists(dir_ + "/status.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(PathExists(dir_ + "/status.txt"));
  }
  std::vector<std::string> Text() { return Rows(Capture("tmux -L " + socket_ + " capture-pane -p")); }
  std::vector<std::string> WithColours() { return Rows(Capture("tmux -L " + socket_ + " capture-pane -p -e")); }

 private:
  static inline int next_id_ = 0;
  std::string socket_;
  std::string dir_;
};

TEST(TerminalE2E, BannerAndUsageScreenStandWhereTheyBelong) {
  ASSERT_EQ(0, std::system("command -v tmux >/dev/null")) << "tmux is needed for this test";
  TempDir dir;
  TmuxScreen screen(dir.path());
  screen.Start("");
  EXPECT_EQ("exit=0\n", ReadFile(dir / "status.txt"));
  std::vector<std::string> rows = screen.Text();
  ASSERT_GE(rows.size(), 21u);
  EXPECT_EQ(" \u2502[-------=\u0401\u2502 Wordferry v6.0. CHAT.LOG -=> NetMail Smart Converter \u2502\u0401=-------]\u2502",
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

TEST(TerminalE2E, FatalStopLeavesTheTerminalUsable) {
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

}  // namespace
}  // namespace wfy::e2e
