// "new" runs of the built program: the example node's first and second run,
// a second control file name, two runs at once, and runs killed at random
// moments; each chat that qualifies ends up in the folder exactly once. The
// Linux program's clock is moved by faketime; faketime cannot reach a Windows
// program under wine, so there the chats lie on the days around today.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "clock/calendar.h"
#include "e2e/e2e_support.h"

namespace wfy::e2e {
namespace {

using clock::Day;
using clock::DaysAfter;

constexpr const char* kControl = "C:\\TMAIL\\T-MAIL.CTL";

std::string DdMm(Day day) { return clock::DayMonthText(day).str(); }

Day Today() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return clock::DayOf({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0});
}

std::map<std::string, std::string> Env(const std::string& root, const std::string& clock = "") {
  std::map<std::string, std::string> env = {{"LC_ALL", "C"}, {"WFY_DRIVE_C", root + "/c"}};
#ifndef WFY_E2E_WINE
  if (!clock.empty()) {
    // The program's clock starts at `clock` (local time) and runs on from
    // there; the files' own times stay as they are.
    env["LD_PRELOAD"] = WFY_LIBFAKETIME;
    env["FAKETIME"] = "@" + clock;
    env["NO_FAKE_STAT"] = "1";
    // A sanitizer build must accept a library loaded before its own.
    const char* asan = getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan == nullptr ? "" : asan) + ":verify_asan_link_order=0";
  }
#else
  (void)clock;
#endif
  return env;
}

// The texts of the messages in the node's netmail folder after their
// headers, each with how often it is there.
std::map<std::string, int> MessageTexts(const std::string& root) {
  std::map<std::string, int> texts;
  const std::string folder = root + "/c/TMAIL/NETMAIL/";
  for (const std::string& name : ListDir(folder)) {
    if (IsMessageName(name)) ++texts[ReadFile(folder + name).substr(190)];
  }
  return texts;
}

int MessageCount(const std::string& root) {
  int count = 0;
  for (const auto& [text, copies] : MessageTexts(root)) count += copies;
  return count;
}

#ifndef WFY_E2E_WINE
TEST(CatchUpE2E, FakeTimeIsThere) {
  ASSERT_TRUE(PathExists(WFY_LIBFAKETIME)) << "faketime is not installed: scripts/install-deps installs it";
}

TEST(CatchUpE2E, TheExampleNodesFirstRunPostsYesterdayAndTodayAndTheSecondNothing) {
  TempDir dir;
  CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node", dir / "c");
  MakeDirs(dir / "work");
  const auto env = Env(dir.path(), "2026-06-15 08:05:00");
  RunResult first = RunWfy(dir / "work", {kControl, "new"}, env);
  ASSERT_EQ(0, first.exit_status) << first.out << first.err;
  std::map<std::string, int> texts = MessageTexts(dir.path());
  ASSERT_EQ(3u, texts.size());
  const std::vector<std::string> words = {"Will do after lunch.", "Thanks!", "Great, thank you!"};
  for (const std::string& word : words) {
    int found = 0;
    for (const auto& [text, copies] : texts) found += text.find(word) != std::string::npos ? copies : 0;
    EXPECT_EQ(1, found) << word;
  }
  const std::string log = ReadFile(dir / "work/wfy.log");
  EXPECT_NE(std::string::npos, log.find("Ledger of posted chats: C:\\TMAIL\\WFYSENT.DAT\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find("Searching for C:\\TMAIL\\OLD\\CHAT.LOG... Not Found!\r\n")) << log;
  EXPECT_NE(std::string::npos, log.find("Chats posted: 3, already posted: 0, waiting: 0, not written: 0.\r\nDone!\r\n"))
      << log;
  EXPECT_TRUE(PathExists(dir / "c/TMAIL/WFYSENT.DAT"));
  EXPECT_TRUE(PathExists(dir / "c/TMAIL/WFYSENT.LCK"));
  EXPECT_EQ("", first.err);

  RunResult second = RunWfy(dir / "work", {kControl, "new"}, Env(dir.path(), "2026-06-15 08:10:00"));
  EXPECT_EQ(0, second.exit_status) << second.out << second.err;
  EXPECT_EQ(3, MessageCount(dir.path()));
  EXPECT_NE(std::string::npos,
            ReadFile(dir / "work/wfy.log").find("Chats posted: 0, already posted: 3, waiting: 0, not written: 0."));
}

TEST(CatchUpE2E, AHardLinkToTheControlFileSharesTheLedger) {
  TempDir dir;
  CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node", dir / "c");
  ASSERT_EQ(0, link((dir / "c/TMAIL/T-MAIL.CTL").c_str(), (dir / "c/TMAIL/NODE.CTL").c_str()));
  MakeDirs(dir / "work");
  const auto env = Env(dir.path(), "2026-06-15 08:05:00");
  ASSERT_EQ(0, RunWfy(dir / "work", {kControl, "new"}, env).exit_status);
  ASSERT_EQ(0, RunWfy(dir / "work", {"c:/tmail/node.ctl", "new"}, env).exit_status);
  EXPECT_EQ(3, MessageCount(dir.path()));
}
#endif

// A node on drive C: whose chat log holds `per_day` chats on each of `days`
// (direct and buffered by turns, a few left out by the rule), and a ledger
// that opens the log's window on the first of them.
void LayNode(const std::string& root, const std::vector<Day>& days, int per_day) {
  CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node", root + "/c");
  std::string log;
  int number = 0;
  for (Day day : days) {
    for (int i = 0; i < per_day; ++i, ++number) {
      char time[8];
      std::snprintf(time, sizeof time, "%02d:%02d", i / 60 % 24, i % 60);
      const std::string head = "--- " + DdMm(day) + " " + time;
      const std::string caller = "Caller " + std::to_string(number);
      log += head + " Chat with: " + caller + ", 2:5020/" + std::to_string(100 + number % 50) + "\r\n";
      if (number % 9 == 8) {
        log += " * Chat requested by " + caller + "\r\n * Sysop is not available\r\n";  // notes only
      } else if (number % 2 == 0) {
        log += " * Chat requested by " + caller + "\r\n[Sergey Lebedev]\r\nHello.\r\n[" + caller + "]\r\nChat " +
               std::to_string(number) + " of " + clock::DayText(day).str() + "\r\n";
      } else {
        log += "[" + caller + "]\r\nChat " + std::to_string(number) + " of " + clock::DayText(day).str() +
               ", left for the sysop\r\n[Sergey Lebedev]\r\n * Sysop is not available\r\n";
      }
      log += head + " end of chat\r\n";
    }
  }
  WriteFile(root + "/c/TMAIL/CHAT.LOG", log);
  WriteFile(root + "/c/TMAIL/WFYSENT.DAT", "format 1\r\nlog " + clock::IsoDayText(days.front()) + " CHAT.LOG\r\n");
  MakeDirs(root + "/work");
}

// The chats of LayNode that the rule posts, by their number.
std::vector<int> Qualifying(int chats) {
  std::vector<int> numbers;
  for (int n = 0; n < chats; ++n) {
    if (n % 9 != 8) numbers.push_back(n);
  }
  return numbers;
}

// Checks that every qualifying chat of LayNode is in exactly one message.
void ExpectEachChatOnce(const std::string& root, int chats) {
  std::map<int, int> copies;
  std::regex chat_line("\r\nChat ([0-9]+) of ");
  for (const auto& [text, count] : MessageTexts(root)) {
    EXPECT_EQ(1, count) << text;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text, match, chat_line)) << text;
    copies[std::stoi(match[1])] += count;
  }
  for (int n : Qualifying(chats)) EXPECT_EQ(1, copies[n]) << "chat " << n;
  EXPECT_EQ(Qualifying(chats).size(), copies.size());
}

TEST(CatchUpE2E, TwoRunsAtOncePostEachChatOnce) {
  constexpr int kPerDay = 40;
  const Day today = Today();
  TempDir dir;
  const std::vector<Day> days = {DaysAfter(today, -3), DaysAfter(today, -2), DaysAfter(today, -1)};
  LayNode(dir.path(), days, kPerDay);
  const auto env = Env(dir.path());
  const auto start = std::chrono::steady_clock::now();
  pid_t a = StartWfy(dir / "work", {kControl, "new", "a.log"}, env);
  pid_t b = StartWfy(dir / "work", {kControl, "new", "b.log"}, env);
  EXPECT_EQ(0, WaitForWfy(a));
  EXPECT_EQ(0, WaitForWfy(b));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string logs = ReadFile(dir / "work/a.log") + ReadFile(dir / "work/b.log");
  std::printf("two runs at once: %zu waited, %d messages, %.2f s\n", Count(logs, "waiting up to 30 seconds... OK!"),
              MessageCount(dir.path()), seconds);
  ExpectEachChatOnce(dir.path(), 3 * kPerDay);
  if (Today() != today) GTEST_SKIP() << "the day changed while the test ran";
}

TEST(CatchUpE2E, RunsKilledAtRandomMomentsPostEachChatExactlyOnce) {
  constexpr int kChats = 500;
#ifdef WFY_E2E_WINE
  constexpr int kKills = 6;  // a run under wine takes ten times as long
#else
  constexpr int kKills = 12;
#endif
  const Day today = Today();
  TempDir dir;
  std::vector<Day> days;
  for (int back = 4; back >= 0; --back) days.push_back(DaysAfter(today, -back));
  LayNode(dir.path(), days, kChats / 5);
  const auto env = Env(dir.path());
  // How long a whole run takes here, on a copy of the node.
  TempDir probe;
  LayNode(probe.path(), days, kChats / 5);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, RunWfy(probe / "work", {kControl, "new"}, Env(probe.path())).exit_status);
  const auto run_time =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

  std::mt19937 random(20261217);
  // Each run is killed within the first third of a whole run's time, so that
  // several runs in a row are cut short in the middle of their work.
  std::uniform_int_distribution<long> moment(0, static_cast<long>(run_time.count()) / 3);
  int killed = 0;
  for (int i = 0; i < kKills; ++i) {
    pid_t pid = StartWfy(dir / "work", {kControl, "new"}, env);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    const int status = WaitForWfy(pid);
    if (status != 0) ++killed;
    EXPECT_TRUE(status == 0 || status == 1000 + SIGKILL || status == 128 + SIGKILL) << status;
  }
  RunResult last = RunWfy(dir / "work", {kControl, "new"}, env);
  ASSERT_EQ(0, last.exit_status) << last.out << last.err;
  const std::string log = ReadFile(dir / "work/wfy.log");
  std::printf("kill loop: %d of %d runs killed (a whole run %.2f s); %d messages; %zu found in place after a kill\n",
              killed, kKills, static_cast<double>(run_time.count()) / 1e6, MessageCount(dir.path()),
              Count(log, "... Already in "));
  ExpectEachChatOnce(dir.path(), kChats);
  EXPECT_EQ(std::string::npos, ReadFile(dir / "c/TMAIL/WFYSENT.DAT").find(" pending "));
  if (Today() != today) GTEST_SKIP() << "the day changed while the test ran";
}

}  // namespace
}  // namespace wfy::e2e
