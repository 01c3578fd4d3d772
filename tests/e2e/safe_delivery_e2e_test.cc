// Runs that overlap, and runs stopped by a signal at random moments: every
// message in the netmail folder is whole, nothing else is left there, and an
// interrupted run leaves nothing in its current folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace wfy::e2e {
namespace {

constexpr const char* kSysop = "Sergey Lebedev";
constexpr const char* kNamedOnlySwitch = "WFY_TEST_NAMED_TEMPORARY_FILES";

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A node on drive C: (under `root`/c) whose chat log holds `chats` chats of
// 14/06, direct and buffered by turns, among `filler` chats of other days.
void LayGeneratedNode(const std::string& root, int chats, int filler) {
  MakeDirs(root + "/c/TMAIL/NETMAIL");
  CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node/TMAIL/t-mail.lng", root + "/c/TMAIL/t-mail.lng");
  WriteFile(root + "/c/TMAIL/T-MAIL.CTL", std::string("SysOp ") + kSysop +
                                              "\r\nMail_In C:\\TMAIL\\NETMAIL\r\nAddress 2:5020/1\r\n"
                                              "AKA 2:463/7\r\nChat_Log CHAT.LOG\r\n");
  std::string log;
  auto chat = [&](const std::string& day, int i, bool buffered) {
    std::string partner = "Caller " + std::to_string(i);
    std::string time = Two(i / 60 % 24) + ":" + Two(i % 60);
    log += "--- " + day + " " + time + " Chat with: " + partner + ", 2:" + std::to_string(5020 - i % 3 * 557) + "/" +
           std::to_string(100 + i) + "\r\n";
    if (buffered) {
      log += "[" + partner + "]\r\n";
      for (int line = 0; line <= i % 7; ++line)
        log += "Message " + std::to_string(line) + " of chat " + std::to_string(i) + " left for the sysop\r\n";
      log += std::string("[") + kSysop + "]\r\n * Sysop is not available\r\n\r\n";
    } else {
      log += " * Chat requested by " + partner + "\r\n[" + kSysop + "]\r\nHello, " + partner + ".\r\n";
      for (int line = 0; line <= i % 5; ++line)
        log += "[" + partner + "]\r\nWords number " + std::to_string(line) + " in chat " + std::to_string(i) + "\r\n";
    }
    log += "--- " + day + " " + time + " end of chat\r\n";
  };
  for (int i = 0; i < filler; ++i) chat(Two(1 + i % 28) + "/05", i, i % 2 == 0);
  for (int i = 0; i < chats; ++i) chat("14/06", i, i % 2 == 1);
  WriteFile(root + "/c/TMAIL/CHAT.LOG", log);
}

std::map<std::string, std::string> NodeEnv(const std::string& root, bool named_only = false) {
  return {{"LC_ALL", "C"}, {"WFY_DRIVE_C", root + "/c"}, {kNamedOnlySwitch, named_only ? "1" : ""}};
}

const std::vector<std::string> kArgs = {"C:\\TMAIL\\T-MAIL.CTL", "14/06"};

// The messages in a folder by content, each with how often it is there.
std::map<std::string, int> MessagesByContent(const std::string& folder) {
  std::map<std::string, int> contents;
  for (const std::string& name : ListDir(folder)) ++contents[ReadFile(folder + "/" + name)];
  return contents;
}

TEST(SafeDeliveryE2E, ThreeRunsAtOncePostThreeWholeCopiesOfEveryMessage) {
  constexpr int kChats = 200;
  TempDir alone, together;
  LayGeneratedNode(alone.path(), kChats, 3000);
  LayGeneratedNode(together.path(), kChats, 3000);
  MakeDirs(alone / "work");
  MakeDirs(together / "work");

  auto started = std::chrono::steady_clock::now();
  RunResult reference = RunWfy(alone / "work", kArgs, NodeEnv(alone.path()));
  auto alone_time = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(0, reference.exit_status) << reference.err;
  std::map<std::string, int> one_run = MessagesByContent(alone / "c/TMAIL/NETMAIL");
  ASSERT_EQ(static_cast<std::size_t>(kChats), one_run.size());  // every chat its own message

  // Three runs from one current folder onto one log and one netmail folder;
  // one of them writes aside through named files.
  started = std::chrono::steady_clock::now();
  std::vector<pid_t> runs;
  for (int i = 0; i < 3; ++i) runs.push_back(StartWfy(together / "work", kArgs, NodeEnv(together.path(), i == 2)));
  for (pid_t pid : runs) EXPECT_EQ(0, WaitForWfy(pid));
  auto together_time = std::chrono::steady_clock::now() - started;
  std::cout << "one run: " << std::chrono::duration_cast<std::chrono::milliseconds>(alone_time).count()
            << " ms; three at once: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(together_time).count() << " ms, "
            << kChats << " messages each\n";

  std::vector<std::string> names = ListDir(together / "c/TMAIL/NETMAIL");
  EXPECT_EQ(static_cast<std::size_t>(3 * kChats), names.size());
  for (const std::string& name : names) EXPECT_TRUE(IsMessageName(name)) << name;
  std::map<std::string, int> three_runs = MessagesByContent(together / "c/TMAIL/NETMAIL");
  EXPECT_EQ(one_run.size(), three_runs.size());
  for (const auto& [content, count] : three_runs) {
    EXPECT_EQ(1u, one_run.count(content)) << "a message no single run writes";
    EXPECT_EQ(3, count);
  }

  EXPECT_EQ((std::vector<std::string>{"wfy.log"}), ListDir(together / "work"));
  std::string log = ReadFile(together / "work/wfy.log");
  EXPECT_EQ(3u, Count(log, "Done!\r\n"));
  // One write per piece: pieces of the runs may interleave, but no byte is
  // lost: the log is its header and three entries as long as a run alone's.
  const std::size_t entry = ReadFile(alone / "work/wfy.log").size() - CreationHeader().size();
  EXPECT_EQ(CreationHeader().size() + 3 * entry, log.size());
  EXPECT_EQ(static_cast<std::size_t>(3 * kChats), Count(log, "Creating MSG ["));
  EXPECT_EQ(static_cast<std::size_t>(3 * kChats), Count(log, "Success!\r\n"));
  EXPECT_EQ(1u, Count(log, "Log File"));
  // The runs did overlap: a second run began before the first was done.
  EXPECT_LT(log.find("Today:", log.find("Today:") + 1), log.find("Done!")) << "the runs did not overlap";
}

TEST(SafeDeliveryE2E, CtrlCEndsTheRunWithItsLogAndOnlyWholeMessages) {
  TempDir node;
  LayGeneratedNode(node.path(), 3000, 0);
  MakeDirs(node / "work");
  MakeDirs(node / "logs");
  std::vector<std::string> args = kArgs;
  args.push_back(node / "logs/wfy.log");
  pid_t pid = StartWfy(node / "work", args, NodeEnv(node.path()));
  auto messages = [&] {
    std::size_t count = 0;
    for (const std::string& name : ListDir(node / "c/TMAIL/NETMAIL")) count += IsMessageName(name);
    return count;
  };
  // In the middle of its messages; the key itself would reach the program as
  // SIGINT, which wine hands to Windows programs as Ctrl-C.
  for (int wait = 0; wait < 30000 && messages() < 5; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(messages(), 5u) << "the run posted nothing";
  ASSERT_EQ(0, kill(pid, SIGINT));
  EXPECT_EQ(InterruptedStatus(SIGINT), WaitForWfy(pid));

  std::string log = ReadFile(node / "logs/wfy.log");
#ifdef WFY_E2E_WINE
  EXPECT_TRUE(log.ends_with("\r\nRun interrupted by Ctrl-C!\r\n---\r\n\r\n\r\n")) << log.substr(log.size() - 200);
#else
  EXPECT_TRUE(log.ends_with("\r\nRun interrupted by SIGINT!\r\n---\r\n\r\n\r\n")) << log.substr(log.size() - 200);
#endif
  std::size_t posted = messages();
  EXPECT_LT(posted, 3000u) << "the run was not stopped";
  EXPECT_EQ(posted, Count(log, "Success!\r\n"));
  for (const std::string& name : ListDir(node / "c/TMAIL/NETMAIL")) {
    ASSERT_TRUE(IsMessageName(name)) << "stray file " << name;
    EXPECT_TRUE(ReadFile(node / ("c/TMAIL/NETMAIL/" + name)).ends_with(TearLine())) << name;
  }
  EXPECT_EQ(std::vector<std::string>{}, ListDir(node / "work"));  // no scratch file left
}

// The log is the truth about the folder: a run stopped by Ctrl-C at any
// moment has a "Success!" line for every message it put in place, and none
// for one it did not.
TEST(SafeDeliveryE2E, CtrlCAtRandomMomentsLeavesASuccessLineForEveryMessageInPlace) {
#ifdef WFY_E2E_WINE
  constexpr int kRuns = 12;  // a wine start costs a second or so
#else
  constexpr int kRuns = 40;
#endif
  constexpr int kChats = 300;
  TempDir node;
  LayGeneratedNode(node.path(), kChats, 0);
  MakeDirs(node / "work");
  MakeDirs(node / "logs");
  std::vector<std::string> args = kArgs;
  args.push_back(node / "logs/wfy.log");
  // Starts a run on an empty folder and returns once its log is there: its
  // work has begun (a wine start takes a while before it).
  auto start_run = [&] {
    std::filesystem::remove_all(node / "c/TMAIL/NETMAIL");
    std::filesystem::remove_all(node / "logs");
    MakeDirs(node / "c/TMAIL/NETMAIL");
    MakeDirs(node / "logs");
    pid_t pid = StartWfy(node / "work", args, NodeEnv(node.path()));
    for (int wait = 0; wait < 20000 && !PathExists(node / "logs/wfy.log"); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pid;
  };
  pid_t reference = start_run();
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, WaitForWfy(reference));
  auto work_time = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

  std::mt19937 random(20261217);
  std::uniform_int_distribution<long> moment(0, static_cast<long>(work_time.count()));
  int interrupted = 0, equal = 0;
  std::size_t in_place = 0;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    pid_t pid = start_run();
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGINT);
    int status = WaitForWfy(pid);
    EXPECT_TRUE(status == 0 || status == InterruptedStatus(SIGINT)) << status;
    if (status != 0) ++interrupted;
    std::size_t messages = 0;
    for (const std::string& name : ListDir(node / "c/TMAIL/NETMAIL")) {
      EXPECT_TRUE(IsMessageName(name)) << "stray file " << name;
      messages += IsMessageName(name);
    }
    std::size_t successes = Count(ReadFile(node / "logs/wfy.log"), "Success!\r\n");
    EXPECT_EQ(messages, successes) << "messages in the folder against \"Success!\" lines";
    in_place += messages;
    equal += messages == successes;
  }
  std::cout << kRuns << " runs stopped by SIGINT at random moments (" << interrupted
            << " before their end; a run's work alone " << work_time.count() / 1000 << " ms): " << in_place
            << " messages in place, " << equal << " runs with as many \"Success!\" lines as messages\n";
  EXPECT_GE(interrupted, 1);
}

#ifndef WFY_E2E_WINE  // POSIX signals: wine turns SIGTERM and SIGKILL into no Windows event
struct KillRound {
  int interrupted = 0;  // runs the signal reached before they finished
  int messages = 0;     // whole messages checked
};

// Starts runs on one node and stops each with `signal` at a random moment
// of its work; checks what every run leaves.
KillRound KillAtRandom(const TempDir& node, int signal, bool named_only, int iterations, std::mt19937& random,
                       const std::map<std::string, int>& whole, std::chrono::microseconds run_time) {
  KillRound round;
  // Within the first half of a run alone: the log appears early, and the
  // messages are written in the rest of it.
  std::uniform_int_distribution<long> moment(0, static_cast<long>(run_time.count()) / 2);
  for (int i = 0; i < iterations; ++i) {
    SCOPED_TRACE("iteration " + std::to_string(i));
    std::filesystem::remove_all(node / "work");
    std::filesystem::remove_all(node / "logs");
    for (const std::string& name : ListDir(node / "c/TMAIL/NETMAIL"))
      std::filesystem::remove(node / ("c/TMAIL/NETMAIL/" + name));
    MakeDirs(node / "work");
    MakeDirs(node / "logs");
    std::vector<std::string> args = kArgs;
    args.push_back(node / "logs/wfy.log");
    pid_t pid = StartWfy(node / "work", args, NodeEnv(node.path(), named_only));
    // The handlers are in place before the log is opened.
    for (int wait = 0; wait < 5000 && !PathExists(node / "logs/wfy.log"); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, signal);
    int status = WaitForWfy(pid);
    bool finished = status == 0;
    if (!finished) ++round.interrupted;
    if (signal == SIGTERM) {
      EXPECT_TRUE(finished || status == InterruptedStatus(SIGTERM)) << status;
      if (!finished) {
        std::string log = ReadFile(node / "logs/wfy.log");
        EXPECT_TRUE(log.ends_with("Run interrupted by SIGTERM!\r\n---\r\n\r\n\r\n")) << log;
      }
    } else {
      EXPECT_TRUE(finished || status == 1000 + SIGKILL) << status;
    }

    for (const std::string& name : ListDir(node / "c/TMAIL/NETMAIL")) {
      std::string path = node / ("c/TMAIL/NETMAIL/" + name);
      if (!IsMessageName(name)) {
        // Only a killed run of the fallback can leave its named aside file.
        EXPECT_TRUE(named_only && signal == SIGKILL && name.starts_with(".wfy-") && name.ends_with(".tmp"))
            << "stray file " << name;
        continue;
      }
      std::string content = ReadFile(path);
      EXPECT_TRUE(content.ends_with(TearLine())) << name;
      EXPECT_EQ(1u, whole.count(content)) << name << " is not a whole message";
      ++round.messages;
    }
    std::vector<std::string> left = ListDir(node / "work");
    if (!named_only || signal == SIGTERM) {
      EXPECT_EQ(std::vector<std::string>{}, left);
    }
  }
  return round;
}

TEST(SafeDeliveryE2EPosix, RunsStoppedAtRandomMomentsLeaveOnlyWholeMessages) {
  constexpr int kIterations = 8;
  TempDir node;
  LayGeneratedNode(node.path(), 60, 2000);
  MakeDirs(node / "work");
  auto started = std::chrono::steady_clock::now();
  RunResult reference = RunWfy(node / "work", kArgs, NodeEnv(node.path()));
  auto run_time = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_EQ(0, reference.exit_status);
  std::map<std::string, int> whole = MessagesByContent(node / "c/TMAIL/NETMAIL");
  ASSERT_EQ(60u, whole.size());

  std::mt19937 random(20261216);
  for (bool named_only : {false, true}) {
    for (int signal : {SIGTERM, SIGKILL}) {
      SCOPED_TRACE(std::string(named_only ? "named aside files, " : "unnamed aside files, ") +
                   (signal == SIGTERM ? "SIGTERM" : "SIGKILL"));
      KillRound round = KillAtRandom(node, signal, named_only, kIterations, random, whole, run_time);
      std::cout << (named_only ? "named" : "unnamed") << " " << (signal == SIGTERM ? "SIGTERM" : "SIGKILL")
                << ": " << kIterations << " runs, " << round.interrupted << " stopped before the end, "
                << round.messages << " whole messages checked (a run alone: "
                << run_time.count() / 1000 << " ms)\n";
      // A run that finished first proves nothing; timing on a busy machine
      // varies, so one stopped run a round is what is demanded.
      EXPECT_GE(round.interrupted, 1);
    }
  }
}

// One letter for each step that makes a message last, from the system calls
// strace saw (-y names each descriptor's file): W a write of the message
// aside, F its fsync, L its link (or no-replace rename) to N.msg, D the fsync
// of the netmail folder, S the log's "Success!" line. Other calls give none.
std::string DeliverySteps(const std::string& trace, const std::string& netmail, const std::string& log) {
  auto aside = [&](const std::string& line) {
    std::size_t open = line.find('<');
    if (open == std::string::npos || line.compare(open + 1, netmail.size() + 1, netmail + "/") != 0) return false;
    std::size_t name = open + 1 + netmail.size() + 1;
    return line.compare(name, 1, "#") == 0 || line.compare(name, 5, ".wfy-") == 0;
  };
  std::string steps;
  std::size_t start = 0;
  for (std::size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = trace.substr(start, end - start);
    if (line.ends_with("= -1 EEXIST (File exists)")) continue;  // a name taken: the message stays aside
    if (line.starts_with("write(") && aside(line)) {
      steps += 'W';
    } else if (line.starts_with("fsync(") && aside(line)) {
      steps += 'F';
    } else if (line.starts_with("fsync(") && line.find("<" + netmail + ">)") != std::string::npos) {
      steps += 'D';
    } else if ((line.starts_with("linkat(") || line.starts_with("link(") || line.starts_with("renameat2(")) &&
               line.find(netmail + "/") != std::string::npos && line.find(".msg\"") != std::string::npos) {
      steps += 'L';
    } else if (line.starts_with("write(") && line.find("<" + log + ">, \"Success!\\r\\n\"") != std::string::npos) {
      steps += 'S';
    }
  }
  return steps;
}

// Durable before it says so: for every message, the bytes, the file's flush,
// the link, the folder's flush and only then the log's line, as the system
// calls show them.
TEST(SafeDeliveryE2EPosix, EachMessageIsOnDiskBeforeItsSuccessLine) {
  ASSERT_EQ(0, std::system("command -v strace >/dev/null")) << "strace is needed for this test";
  constexpr int kChats = 12;
  for (bool named_only : {false, true}) {
    SCOPED_TRACE(named_only ? "named aside files" : "unnamed aside files");
    TempDir node;
    LayGeneratedNode(node.path(), kChats, 0);
    MakeDirs(node / "work");
    WriteFile(node / "c/TMAIL/NETMAIL/3.msg", "another program's message");  // passed over
    // The leak check of a sanitizer build cannot work under a tracer.
    std::string command = "cd '" + node / "work" + "' && WFY_DRIVE_C='" + node / "c" + "' LC_ALL=C " +
                          "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " +
                          (named_only ? std::string(kNamedOnlySwitch) + "=1 " : "") +
                          "strace -qq -y -s 64 -o ../trace.txt -e trace=write,fsync,link,linkat,renameat2 '" +
                          WFY_BINARY + "' 'C:\\TMAIL\\T-MAIL.CTL' 14/06 >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::string netmail = std::filesystem::canonical(node / "c/TMAIL/NETMAIL").string();
    std::string log = std::filesystem::canonical(node / "work/wfy.log").string();
    std::string steps = DeliverySteps(ReadFile(node / "trace.txt"), netmail, log);
    std::string seen;  // each run of writes as one W
    for (char step : steps)
      if (step != 'W' || seen.empty() || seen.back() != 'W') seen += step;
    std::string want;
    for (int i = 0; i < kChats; ++i) want += "WFLDS";
    EXPECT_EQ(want, seen) << "steps as strace saw them: " << steps;
    EXPECT_EQ(static_cast<std::size_t>(kChats + 1), ListDir(node / "c/TMAIL/NETMAIL").size());
  }
}
#endif

}  // namespace
}  // namespace wfy::e2e
