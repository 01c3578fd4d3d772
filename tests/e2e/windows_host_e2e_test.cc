// The Windows program under wine as a Windows sysop meets it: folders named in
// Cyrillic, a log another run holds, Ctrl-C at any moment.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace wfy::e2e {
namespace {

constexpr const char* kLanguageFile = "/examples/node/TMAIL/t-mail.lng";

std::size_t MessagesIn(const std::string& folder) {
  std::size_t count = 0;
  for (const std::string& name : ListDir(folder)) count += IsMessageName(name);
  return count;
}

// "Диск" (drive), "Узел" (node) and "Почта" (mail): on the Linux disk in
// UTF-8, wine's way of naming files; in the control file in code page 866.
constexpr const char* kDriveUtf8 = "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA";
constexpr const char* kNodeUtf8 = "\xD0\xA3\xD0\xB7\xD0\xB5\xD0\xBB";
constexpr const char* kNode866 = "\x93\xA7\xA5\xAB";
constexpr const char* kMailUtf8 = "\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0";
constexpr const char* kMail866 = "\x8F\xAE\xE7\xE2\xA0";

// A node in folder `node` of drive C: (the folder `drive`) with one chat of
// 14/06 to post into C:\<node>\<mail>; `node_866` and `mail_866` are the
// names in code page 866.
void LayNamedNode(const std::string& drive, const std::string& node, const std::string& node_866, const std::string& mail,
             const std::string& mail_866) {
  const std::string folder = drive + "/" + node;
  MakeDirs(folder + "/" + mail);
  CopyTree(std::string(WFY_SOURCE_DIR) + kLanguageFile, folder + "/t-mail.lng");
  WriteFile(folder + "/T-MAIL.CTL", "SysOp S\r\nMail_In C:\\" + node_866 + "\\" + mail_866 +
                                        "\r\nAddress 2:5020/1\r\nChat_Log CHAT.LOG\r\n");
  WriteFile(folder + "/CHAT.LOG",
            "--- 14/06 10:00 Chat with: A, 2:5020/2\r\n[A]\r\ntyped\r\n[S]\r\n--- 14/06 10:01 end of chat\r\n");
}

// Arguments and the control file's texts meet in code page 866, whatever
// the system's ANSI code page (wine's here is 1252, which has no Cyrillic);
// the drive's folder is taken as Windows gives it, in any characters.
TEST(HostEdgesE2EWindows, CyrillicFolderAndArgumentNameTheSameFiles) {
  TempDir dir;
  const std::string drive = dir / kDriveUtf8;
  LayNamedNode(drive, kNodeUtf8, kNode866, kMailUtf8, kMail866);
  // Wine hands over the Linux arguments and environment in the locale's
  // character set.
  const std::map<std::string, std::string> env = {{"LC_ALL", "C.UTF-8"}, {"WFY_DRIVE_C", drive}};
  RunResult run = RunWfy(dir.path(), {std::string("C:\\") + kNodeUtf8 + "\\T-MAIL.CTL", "14/06"}, env);
  EXPECT_EQ(0, run.exit_status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find(std::string("Searching for C:\\") + kNode866 + "\\T-MAIL.CTL... OK!\n"))
      << run.out;
  EXPECT_EQ(std::vector<std::string>{"1.msg"}, ListDir(drive + "/" + kNodeUtf8 + "/" + kMailUtf8));
  std::string log = ReadFile(dir / "wfy.log");
  EXPECT_NE(std::string::npos, log.find("Creating MSG [2:5020/2 -=> 2:5020/1]... Success!\r\n")) << log;

  // A character code page 866 lacks becomes "?": the path names no file
  // (never a look-alike one).
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // two characters
  LayNamedNode(drive, japanese, "??", kMailUtf8, kMail866);
  RunResult lost = RunWfy(dir.path(), {"C:\\" + japanese + "\\T-MAIL.CTL", "14/06"}, env);
  EXPECT_EQ(1, lost.exit_status) << lost.err;  // a set-up stop
  EXPECT_NE(std::string::npos,
            lost.out.find("Searching for C:\\??\\t-mail.lng... \n\nCannot find t-mail language file!"))
      << lost.out;
}

// The program that holds the log writers' lock (built beside wfy.exe),
// started under wine: another run stuck in the middle of a log write.
class LogLockHolder {
 public:
  explicit LogLockHolder(const std::string& log) {
    const std::string holder = std::filesystem::path(WFY_BINARY).parent_path() / "wfy_hold_log_lock.exe";
    std::string wine_log = "Z:" + log;  // wine's drive Z: is the whole tree
    std::replace(wine_log.begin(), wine_log.end(), '/', '\\');
    int release[2], ready[2];
    if (pipe(release) != 0 || pipe(ready) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(release[0], 0);
      dup2(ready[1], 1);
      for (int fd : {release[0], release[1], ready[0], ready[1]}) close(fd);
      setenv("WINEPREFIX", WFY_E2E_WINEPREFIX, 1);
      setenv("WINEDEBUG", "-all", 1);
      execl(WFY_E2E_WINE, WFY_E2E_WINE, holder.c_str(), wine_log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(release[0]);
    close(ready[1]);
    release_ = release[1];
    char word[16] = {};
    ssize_t got = read(ready[0], word, sizeof word - 1);
    close(ready[0]);
    if (got <= 0 || !std::string(word, static_cast<std::size_t>(got)).starts_with("locked")) {
      ADD_FAILURE() << "wfy_hold_log_lock did not take the lock";
    }
  }
  ~LogLockHolder() { Release(); }
  LogLockHolder(const LogLockHolder&) = delete;
  LogLockHolder& operator=(const LogLockHolder&) = delete;

  void Release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int release_ = -1;
  pid_t pid_ = -1;
};

// A run that cannot have its turn at the log for ten seconds stops with
// access denied naming it, and writes nothing into it; readers of the log
// are never refused meanwhile.
TEST(HostEdgesE2EWindows, LogHeldByAnotherRunIsAnAccessDeniedStop) {
  TempDir dir;
  LayNamedNode(dir / "c", "TMAIL", "TMAIL", "NETMAIL", "NETMAIL");
  const std::map<std::string, std::string> env = {{"LC_ALL", "C"}, {"WFY_DRIVE_C", dir / "c"}};
  const std::vector<std::string> args = {"C:\\TMAIL\\T-MAIL.CTL", "14/06"};
  WriteFile(dir / "wfy.log", CreationHeader());
  {
    LogLockHolder holder(dir / "wfy.log");
    auto started = std::chrono::steady_clock::now();
    RunResult run = RunWfy(dir.path(), args, env);
    auto waited = std::chrono::steady_clock::now() - started;
    std::cout << "run stopped after " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
              << " ms\n";
    EXPECT_EQ(5, run.exit_status);
    EXPECT_EQ("I/O error 5 (access denied) writing wfy.log\n", run.err);
    EXPECT_GE(waited, std::chrono::milliseconds(9500)) << "it did not wait for its turn";
    EXPECT_EQ(CreationHeader(), ReadFile(dir / "wfy.log"));
  }
  // With the holder gone, the next run has the log as usual.
  RunResult next = RunWfy(dir.path(), args, env);
  EXPECT_EQ(0, next.exit_status) << next.err;
  std::string log = ReadFile(dir / "wfy.log");
  EXPECT_NE(std::string::npos, log.find("Success!\r\nDone!\r\n")) << log;
}

// Ctrl-C at a random moment of a run that posts many short messages: the
// messages in the folder are exactly those whose "Success!" is in the log,
// run by run.
TEST(SafeDeliveryE2EWindows, CtrlCAtRandomMomentsLeavesTheLogTellingTheTruth) {
  constexpr int kChats = 400;
  constexpr int kRuns = 20;
  TempDir node;
  MakeDirs(node / "c/TMAIL/NETMAIL");
  CopyTree(std::string(WFY_SOURCE_DIR) + kLanguageFile, node / "c/TMAIL/t-mail.lng");
  WriteFile(node / "c/TMAIL/T-MAIL.CTL",
            "SysOp S\r\nMail_In C:\\TMAIL\\NETMAIL\r\nAddress 2:5020/1\r\nChat_Log CHAT.LOG\r\n");
  std::string chats;
  for (int i = 0; i < kChats; ++i) {
    chats += "--- 14/06 10:00 Chat with: A" + std::to_string(i) + ", 2:5020/2\r\n[A" + std::to_string(i) +
             "]\r\nhello\r\n[S]\r\n--- 14/06 10:01 end of chat\r\n";
  }
  WriteFile(node / "c/TMAIL/CHAT.LOG", chats);
  const std::map<std::string, std::string> env = {{"LC_ALL", "C"}, {"WFY_DRIVE_C", node / "c"}};
  const std::vector<std::string> args = {"C:\\TMAIL\\T-MAIL.CTL", "14/06", node / "logs/wfy.log"};
  auto clear = [&] {
    std::filesystem::remove_all(node / "logs");
    MakeDirs(node / "logs");
    for (const std::string& name : ListDir(node / "c/TMAIL/NETMAIL")) {
      std::filesystem::remove(node / ("c/TMAIL/NETMAIL/" + name));
    }
  };

  // A run alone: how long it works after its log appears (wine takes a
  // while to start it), the span in which Ctrl-C comes below. Each run's
  // standard error is kept, to tell why a run ended otherwise.
  auto start = [&] {
    clear();
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int err = open(std::string(node / "run.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t pid = StartWfyWith(node.path(), args, env, out, err);
    close(out);
    close(err);
    for (int wait = 0; wait < 30000 && !PathExists(node / "logs/wfy.log"); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pid;
  };
  pid_t alone = start();
  auto log_seen = std::chrono::steady_clock::now();
  ASSERT_EQ(0, WaitForWfy(alone));
  auto run_time = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - log_seen);
  ASSERT_EQ(static_cast<std::size_t>(kChats), MessagesIn(node / "c/TMAIL/NETMAIL"));

  std::mt19937 random(20261217);
  std::uniform_int_distribution<long> moment(0, static_cast<long>(run_time.count()));
  int interrupted = 0;
  int equal = 0;
  std::size_t messages = 0;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    pid_t pid = start();
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGINT);
    int status = WaitForWfy(pid);
    EXPECT_TRUE(status == 0 || status == 130) << status << ", standard error: " << ReadFile(node / "run.err");
    interrupted += status == 130;
    const std::size_t posted = MessagesIn(node / "c/TMAIL/NETMAIL");
    const std::size_t successes = Count(ReadFile(node / "logs/wfy.log"), "Success!\r\n");
    EXPECT_EQ(posted, successes) << "messages in the folder against \"Success!\" lines";
    equal += posted == successes;
    messages += posted;
  }
  std::cout << kRuns << " runs (" << interrupted << " stopped by Ctrl-C), " << messages << " messages posted, "
            << equal << " runs with as many messages as \"Success!\" lines (a run alone: " << run_time.count() / 1000
            << " ms after its log appeared, " << kChats << " messages)\n";
  // Timing on a busy machine varies: a quarter of the runs stopped is what is
  // demanded.
  EXPECT_GE(interrupted, kRuns / 4) << "too few runs were stopped to show anything";
}

}  // namespace
}  // namespace wfy::e2e
