// Unhandled I/O failures seen from outside: one line, the DOS number as the
// exit status, and a log that keeps what it had.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/e2e_support.h"

namespace wfy::e2e {
namespace {

// A node on drive C: whose chat log has one chat of 14/06 to post.
void LayOneChatNode(const TempDir& dir) {
  MakeDirs(dir / "c/TMAIL/NETMAIL");
  CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node/TMAIL/t-mail.lng", dir / "c/TMAIL/t-mail.lng");
  WriteFile(dir / "c/TMAIL/T-MAIL.CTL",
            "SysOp S\r\nMail_In C:\\TMAIL\\NETMAIL\r\nAddress 2:5020/1\r\nChat_Log CHAT.LOG\r\n");
  WriteFile(dir / "c/TMAIL/CHAT.LOG",
            "--- 14/06 10:00 Chat with: A, 2:5020/2\r\n[A]\r\ntyped\r\n[S]\r\n--- 14/06 10:01 end of chat\r\n");
}

RunResult RunOneChatNode(const TempDir& dir) {
  return RunWfy(dir.path(), {"C:\\TMAIL\\T-MAIL.CTL", "14/06"}, {{"LC_ALL", "C"}, {"WFY_DRIVE_C", dir / "c"}});
}

TEST(IoStopE2E, ShortLastreadEndsTheRunWithReadPastEnd) {
  TempDir dir;
  LayOneChatNode(dir);
  WriteFile(dir / "c/TMAIL/NETMAIL/LASTREAD", "\x07");
  RunResult run = RunOneChatNode(dir);
  EXPECT_EQ(100, run.exit_status);
  EXPECT_EQ("I/O error 100 (read past end of file) reading C:\\TMAIL\\NETMAIL\\lastread\n", run.err);
  std::string log = ReadFile(dir / "wfy.log");
  EXPECT_TRUE(log.ends_with("Creating MSG [2:5020/2 -=> 2:5020/1]... ")) << log;
  EXPECT_FALSE(PathExists(dir / "$$$.$$$"));
  EXPECT_EQ((std::vector<std::string>{"LASTREAD"}), ListDir(dir / "c/TMAIL/NETMAIL"));
}

TEST(IoStopE2E, ExistingReadOnlyMessageIsNeverReplaced) {
  TempDir dir;
  LayOneChatNode(dir);
  WriteFile(dir / "c/TMAIL/NETMAIL/1.MSG", "the sysop's own message");
  chmod((dir / "c/TMAIL/NETMAIL/1.MSG").c_str(), 0444);
  RunResult run = RunOneChatNode(dir);
  // The probe takes a read-only file for free; putting the message in place
  // finds the name taken and moves on to the next number.
  EXPECT_EQ(0, run.exit_status) << run.err;
  EXPECT_EQ("the sysop's own message", ReadFile(dir / "c/TMAIL/NETMAIL/1.MSG"));
  EXPECT_EQ((std::vector<std::string>{"1.MSG", "2.msg"}), ListDir(dir / "c/TMAIL/NETMAIL"));
}

}  // namespace
}  // namespace wfy::e2e
