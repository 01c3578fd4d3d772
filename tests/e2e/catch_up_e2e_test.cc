// "new" runs on a copy of the example node: three missed days are posted by
// the next run, a second run posts nothing, and two runs at once post each
// day once. The Linux program's clock is moved by faketime; faketime cannot
// reach a Windows program under wine, so there the runs keep the real clock
// and the node's days are laid out around today instead.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "clock/calendar.h"
#include "e2e/e2e_support.h"

namespace wfy::e2e {
namespace {

using dates::Day;
using dates::DaysAfter;

constexpr const char* kControl = "C:\\TMAIL\\T-MAIL.CTL";

std::string DdMm(Day day) { return dates::DayMonthText(day).str(); }
std::string Full(Day day) { return dates::DayText(day).str(); }

// The day and year a message's header shows for `day` ("29 Feb 28").
std::string HeaderDay(Day day) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[16];
  std::snprintf(text, sizeof text, "%02u %s %02d", static_cast<unsigned>(day.day()),
                kMonths[static_cast<unsigned>(day.month()) - 1], static_cast<int>(day.year()) % 100);
  return text;
}

Day Today() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return dates::DayOf({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0});
}

// The example node on drive C: (`root`/c), its chat log replaced by `chats`
// posted chats on each of `days`, each saying its day and number; the
// second chat log the control file names is there, empty.
void LayNode(const std::string& root, const std::vector<Day>& days, int chats) {
  CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node", root + "/c");
  MakeDirs(root + "/c/TMAIL/OLD");
  WriteFile(root + "/c/TMAIL/OLD/CHAT.LOG", "");
  std::string log;
  for (Day day : days) {
    for (int i = 0; i < chats; ++i) {
      std::string head = "--- " + DdMm(day) + " 1" + std::to_string(i / 60 % 10) + ":" +
                         (i % 60 < 10 ? "0" : "") + std::to_string(i % 60);
      log += head + " Chat with: Pavel Orlov, 2:5020/1234.0\r\n * Chat requested by Pavel Orlov\r\n"
             "[Sergey Lebedev]\r\nMorning, Pavel.\r\n[Pavel Orlov]\r\nChat " + std::to_string(i) + " of " +
             Full(day) + "\r\n" + head + " end of chat\r\n";
    }
  }
  WriteFile(root + "/c/TMAIL/CHAT.LOG", log);
  MakeDirs(root + "/work");
}

// Where the runs keep their record (under wine the same folder, as Windows
// names it).
std::string StateFolder(const std::string& root) { return root + "/state"; }

std::map<std::string, std::string> Env(const std::string& root, const std::string& clock) {
  std::map<std::string, std::string> env = {
      {"LC_ALL", "C"}, {"WFY_DRIVE_C", root + "/c"}, {"WFY_STATE_DIR", StateFolder(root)}};
#ifndef WFY_E2E_WINE
  // The program's clock starts at `clock` (local time) and runs on from there.
  env["LD_PRELOAD"] = WFY_LIBFAKETIME;
  env["FAKETIME"] = "@" + clock;
  // A sanitizer build must accept a library loaded before its own.
  const char* asan = getenv("ASAN_OPTIONS");
  env["ASAN_OPTIONS"] = std::string(asan == nullptr ? "" : asan) + ":verify_asan_link_order=0";
#else
  (void)clock;
#endif
  return env;
}

// The record's one file in the state folder.
std::string RecordPath(const std::string& root) {
  for (const std::string& name : ListDir(StateFolder(root))) {
    if (name.ends_with(".record")) return StateFolder(root) + "/" + name;
  }
  ADD_FAILURE() << "no record in " << StateFolder(root);
  return "";
}

// Sets the record's day back, as a sysop does to post again from a day on.
void SetRecordedDay(const std::string& root, Day day) {
  const std::string path = RecordPath(root);
  WriteFile(path, std::regex_replace(ReadFile(path), std::regex("posted [0-9-]+"), "posted " + dates::IsoDayText(day)));
}

struct Message {
  std::string day;   // as the header shows it
  std::string text;  // everything after the header
};

std::vector<Message> Messages(const std::string& root) {
  std::vector<Message> messages;
  const std::string folder = root + "/c/TMAIL/NETMAIL/";
  std::vector<std::string> names = ListDir(folder);
  std::erase_if(names, [](const std::string& name) { return !name.ends_with(".msg"); });
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
  for (const std::string& name : names) {
    std::string bytes = ReadFile(folder + name);
    messages.push_back({bytes.substr(144, 9), bytes.substr(190)});
  }
  return messages;
}

#ifndef WFY_E2E_WINE
TEST(CatchUpE2E, FakeTimeIsThere) {
  ASSERT_TRUE(PathExists(WFY_LIBFAKETIME)) << "faketime is not installed: scripts/install-deps installs it";
}
#endif

TEST(CatchUpE2E, ThreeMissedDaysArePostedByTheNextRunAndASecondRunPostsNothing) {
  TempDir dir;
  const std::string root = dir.path();
  // The first run, on day `first`, starts the record; the next one, on day
  // `next`, finds three days missed: over the leap day into March natively.
#ifdef WFY_E2E_WINE
  const Day first = Today();
  const Day next = first;
#else
  const Day first{std::chrono::year{2028}, std::chrono::February, std::chrono::day{28}};
  const Day next = DaysAfter(first, 3);
#endif
  std::vector<Day> days;
  for (Day day = DaysAfter(first, -4); dates::DaysFrom(day, next) >= 0; day = DaysAfter(day, 1)) days.push_back(day);
  LayNode(root, days, 2);
  const std::vector<std::string> args = {kControl, "new"};
  const std::string log = root + "/work/wfy.log";

  RunResult a = RunWfy(root + "/work", args, Env(root, dates::IsoDayText(first) + " 00:15:00"));
  ASSERT_EQ(0, a.exit_status) << a.out << a.err;
  const Day yesterday = DaysAfter(first, -1);
  std::vector<Message> after_a = Messages(root);
  ASSERT_EQ(2u, after_a.size());
  for (const Message& message : after_a) EXPECT_EQ(HeaderDay(yesterday), message.day);
  EXPECT_NE(std::string::npos, ReadFile(log).find("No catch-up record yet: starting with yesterday.\r\n"
                                                  "Posting the chats of " + Full(yesterday) + ":\r\n"));
  EXPECT_NE(std::string::npos, ReadFile(RecordPath(root)).find("posted " + dates::IsoDayText(yesterday) + "\n"));

#ifdef WFY_E2E_WINE
  SetRecordedDay(root, DaysAfter(first, -4));  // three days missed, the last posted again
#endif
  RunResult b = RunWfy(root + "/work", args, Env(root, dates::IsoDayText(next) + " 00:15:00"));
  ASSERT_EQ(0, b.exit_status) << b.out << b.err;
  std::vector<Message> after_b = Messages(root);
  ASSERT_EQ(after_a.size() + 6, after_b.size());
  const std::string entry_b = ReadFile(log).substr(ReadFile(log).rfind("Today: "));
  for (int back = 3; back >= 1; --back) {
    const Day day = DaysAfter(next, -back);
    SCOPED_TRACE(Full(day));
    const std::size_t first_of_day = after_a.size() + 2 * static_cast<std::size_t>(3 - back);
    for (std::size_t i = first_of_day; i < first_of_day + 2; ++i) {
      EXPECT_EQ(HeaderDay(day), after_b[i].day);
      EXPECT_NE(std::string::npos, after_b[i].text.find("Chat " + std::to_string(i - first_of_day) + " of " + Full(day)));
    }
    EXPECT_EQ(1u, Count(entry_b, "Posting the chats of " + Full(day) + ":\r\n"));
    EXPECT_EQ(1u, Count(b.out, "Posting the chats of " + Full(day) + ":\n"));
  }
  EXPECT_EQ(1u, Count(entry_b, "Done!\r\n"));
  EXPECT_NE(std::string::npos, ReadFile(RecordPath(root)).find("posted " + dates::IsoDayText(DaysAfter(next, -1))));

  RunResult c = RunWfy(root + "/work", args, Env(root, dates::IsoDayText(next) + " 00:20:00"));
  EXPECT_EQ(0, c.exit_status) << c.out << c.err;
  EXPECT_EQ(after_b.size(), Messages(root).size());
  EXPECT_NE(std::string::npos, ReadFile(log).find("Nothing to post: every day up to " + Full(DaysAfter(next, -1)) +
                                                  " is posted.\r\nDone!\r\n---\r\n\r\n\r\n"));
#ifdef WFY_E2E_WINE
  if (Today() != first) GTEST_SKIP() << "the day changed while the test ran";
#endif
}

TEST(CatchUpE2E, TwoRunsAtOncePostEachDayOnce) {
  constexpr int kRounds = 3;
  constexpr int kChatsPerDay = 40;
  const Day today = Today();
  TempDir dir;
  const std::string root = dir.path();
  LayNode(root, {DaysAfter(today, -3), DaysAfter(today, -2), DaysAfter(today, -1), today}, kChatsPerDay);
  const auto env = Env(root, dates::IsoDayText(today) + " 12:00:00");
  // The first run starts the record at yesterday.
  ASSERT_EQ(0, RunWfy(root + "/work", {kControl, "new", "start.log"}, env).exit_status);
  std::size_t messages = Messages(root).size();
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SetRecordedDay(root, DaysAfter(today, -4));
    const std::string log_a = "a" + std::to_string(round) + ".log", log_b = "b" + std::to_string(round) + ".log";
    const auto start = std::chrono::steady_clock::now();
    pid_t a = StartWfy(root + "/work", {kControl, "new", log_a}, env);
    pid_t b = StartWfy(root + "/work", {kControl, "new", log_b}, env);
    EXPECT_EQ(0, WaitForWfy(a));
    EXPECT_EQ(0, WaitForWfy(b));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string a_log = ReadFile(root + "/work/" + log_a), b_log = ReadFile(root + "/work/" + log_b);
    const std::size_t days_a = Count(a_log, "Posting the chats of "), days_b = Count(b_log, "Posting the chats of ");
    const std::size_t waits = Count(a_log + b_log, "waiting up to 30 seconds... OK!");
    const std::size_t now = Messages(root).size();
    std::printf("round %d: run A posted %zu days, run B %zu days; %zu waited; %zu messages for 3 days of %d chats; "
                "%.2f s\n",
                round, days_a, days_b, waits, now - messages, kChatsPerDay, seconds);
    // Each day once: one run posted the three days, the other found them posted.
    EXPECT_EQ(3u, days_a + days_b);
    EXPECT_TRUE(days_a == 0 || days_b == 0);
    EXPECT_EQ(1u, Count(a_log + b_log, "Nothing to post: every day up to " + Full(DaysAfter(today, -1))));
    EXPECT_EQ(static_cast<std::size_t>(3 * kChatsPerDay), now - messages);
    messages = now;
  }
  // Every chat of the three days is in exactly one message per round.
  std::map<std::string, int> copies;
  for (const Message& message : Messages(root)) {
    std::smatch chat;
    if (std::regex_search(message.text, chat, std::regex("Chat [0-9]+ of [0-9/]+"))) ++copies[chat.str()];
  }
  for (int back = 1; back <= 3; ++back) {
    for (int i = 0; i < kChatsPerDay; ++i) {
      const std::string chat = "Chat " + std::to_string(i) + " of " + Full(DaysAfter(today, -back));
      EXPECT_EQ(back == 1 ? kRounds + 1 : kRounds, copies[chat]) << chat;
    }
  }
  if (Today() != today) GTEST_SKIP() << "the day changed while the test ran";
}

}  // namespace
}  // namespace wfy::e2e
