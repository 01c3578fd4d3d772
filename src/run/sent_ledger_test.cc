/*
 * Checks the ledger through its text form: ledgers are filled by puts or by reading a literal
 * text, then asked or written out again. StringInput and ReadFrom feed a string through the real
 * DOS text reader, and Written gathers what Write puts out. The cases cover the exact lines,
 * reading back, damage and newer formats, and the rules by which the run's changes and the file's
 * lines are merged. No file on disk is touched.
 */
#include "run/sent_ledger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "run/chat_fingerprint.h"

namespace wfy::run {
namespace {

using clock::Day;

Day Date(int year, unsigned month, unsigned day) {
  return Day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}

// An input file over a string. Once the bytes are used up, Read reports success with a count of 0,
// which is how the reader is told of the end.
class StringInput : public platform::InputFile {
 public:
  explicit StringInput(std::string bytes) : bytes_(std::move(bytes)) {}
  platform::IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, *got);
    at_ += *got;
    return platform::IoStatus();
  }
  platform::IoStatus Close() override { return platform::IoStatus(); }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// The input and the reader live only for this call. That is enough, as the ledger copies the text
// it keeps.
SentLedger::ReadOutcome ReadFrom(SentLedger& ledger, const std::string& text) {
  StringInput input(text);
  platform::DosTextReader reader(input, "WFYSENT.DAT");
  return ledger.Read(reader);
}

// Write hands over its text in pieces, so they are joined before anything is compared.
std::string Written(const SentLedger& ledger) {
  std::string text;
  ledger.Write([&text](std::string_view bytes) { text += bytes; });
  return text;
}

// The message follows the state, as in the ledger itself: a posted chat names the message's file,
// a pending one only the folder.
LedgerChat Chat(std::uint64_t fingerprint, Day day, LedgerState state = LedgerState::kPosted) {
  return LedgerChat{.fingerprint = fingerprint,
                    .day = day,
                    .time = "09:15",
                    .state = state,
                    .message = state == LedgerState::kPosted ? "C:\\TMAIL\\NETMAIL\\1.msg" : "C:\\TMAIL\\NETMAIL\\",
                    .partner = "Pavel Orlov"};
}

// Spelled out again instead of shared with the writer, so that a change to the comment or the
// format's number shows up as a failing test.
constexpr const char* kHead =
    "; The chats that \"wfy <control file> new\" has posted as netmail from the\r\n"
    "; chat logs of the control files in this folder. A chat listed here is not\r\n"
    "; posted again; delete its \"chat\" line to have it posted again. Without\r\n"
    "; this file the next run starts again from yesterday.\r\n"
    "format 1\r\n";

// Pins the file's layout: all "log" lines, then the "seen" lines, then the chats in the order they
// were put. The second log has nothing seen and so gets no "seen" line.
TEST(SentLedger, WritesItsLinesAsDocumented) {
  SentLedger ledger;
  ledger.PutLog({"CHAT.LOG", Date(2026, 6, 14), SeenLog{48213, 1781442000123456789, {2026, 6, 15, 8, 5, 7}}});
  ledger.PutLog({"C:\\TMAIL\\OLD\\CHAT.LOG", Date(2026, 6, 14), std::nullopt});
  ledger.PutChat(Chat(0x5c1f0e7a9b2d4e63ull, Date(2026, 6, 14)));
  // The leading zero of this fingerprint must be written, since it has a fixed width of 16 digits.
  LedgerChat pending = Chat(0x0123456789abcdefull, Date(2026, 6, 15), LedgerState::kPending);
  pending.time = "08:00";
  ledger.PutChat(pending);
  EXPECT_EQ(std::string(kHead) +
                "log 2026-06-14 CHAT.LOG\r\n"
                "log 2026-06-14 C:\\TMAIL\\OLD\\CHAT.LOG\r\n"
                "seen 2026-06-15 08:05:07 48213 1781442000123456789 CHAT.LOG\r\n"
                "chat 2026-06-14 5c1f0e7a9b2d4e63 posted 09:15 C:\\TMAIL\\NETMAIL\\1.msg Pavel Orlov\r\n"
                "chat 2026-06-15 0123456789abcdef pending 08:00 C:\\TMAIL\\NETMAIL\\ Pavel Orlov\r\n",
            Written(ledger));
}

TEST(SentLedger, ReadsBackWhatItWrote) {
  SentLedger ledger;
  // Edge values together: a leap day, a path with a blank and the escape sign, an empty log, a
  // negative modification time and the last second of a day.
  ledger.PutLog({"C:\\My Logs\\CHAT%.LOG", Date(2028, 2, 29), SeenLog{0, -5, {2028, 3, 1, 23, 59, 59}}});
  LedgerChat odd = Chat(1, Date(2028, 2, 29));
  // The length is given because the text holds a zero byte, where a plain literal would end. The
  // last of the five characters is a blank, which must be escaped inside the line.
  odd.time = std::string("1\x00:5 ", 5);
  odd.message = "C:\\My Mail\\100%.msg";
  // The partner holds "%20" as plain text. It is written as "%2520" and must come back as those
  // three characters, not as a blank. The line ends and the 0x1A would cut the line or the file
  // short if they were written as they are.
  odd.partner = " Ivan\t\r\n\x1A%20Petrov \x7F\xFF";
  ledger.PutChat(odd);
  ledger.PutChat(Chat(2, Date(2026, 1, 1), LedgerState::kPending));
  // Empty time and message are written as "-"; the empty partner leaves the line ending in a
  // blank. The state is not given, so it is the default, posted.
  ledger.PutChat(LedgerChat{.fingerprint = 3, .day = Date(2026, 1, 2), .time = "", .message = "", .partner = ""});
  const std::string text = Written(ledger);

  SentLedger again;
  ASSERT_EQ(SentLedger::ReadResult::kRead, ReadFrom(again, text).result) << text;
  // Asked for in another letter case, yet the path comes back as it was first written.
  const std::optional<LedgerLog> log = again.FindLog("c:\\my logs\\chat%.log");
  ASSERT_TRUE(log && log->seen);
  EXPECT_EQ("C:\\My Logs\\CHAT%.LOG", log->path);
  EXPECT_EQ(Date(2028, 2, 29), log->first_day);
  EXPECT_EQ(0u, log->seen->size);
  EXPECT_EQ(-5, log->seen->modified);
  EXPECT_EQ(59, log->seen->seen_at.second);
  EXPECT_EQ(1, log->seen->seen_at.day);
  const std::optional<LedgerChat> back = again.FindChat(1);
  ASSERT_TRUE(back);
  EXPECT_EQ(odd.time, back->time);
  EXPECT_EQ(odd.message, back->message);
  EXPECT_EQ(odd.partner, back->partner);
  EXPECT_EQ(Date(2028, 2, 29), back->day);
  EXPECT_TRUE(again.IsPosted(1));
  EXPECT_FALSE(again.IsPosted(2));
  EXPECT_EQ(LedgerState::kPending, again.FindChat(2)->state);
  EXPECT_TRUE(again.IsPosted(3));
  EXPECT_FALSE(again.FindChat(4));
  EXPECT_EQ(3u, again.ChatCount());
  // Writing what was read gives the same bytes, so a ledger does not drift from run to run.
  EXPECT_EQ(text, Written(again));
}

// An editor may change line ends, add an end mark or leave off the last line end, and users may
// add notes even above the format's line. None of this may cost them the ledger.
TEST(SentLedger, AnEditWithADosOrUnixEditorIsNoDamage) {
  const std::string chat = "chat 2026-06-14 5c1f0e7a9b2d4e63 posted 09:15 1.msg Pavel Orlov";
  const struct {
    const char* name;
    std::string text;
  } kCases[] = {
      {"CR LF", "format 1\r\n" + chat + "\r\n"},
      {"LF", "format 1\n" + chat + "\n"},
      {"an end mark", "format 1\r\n" + chat + "\r\n\x1A"},
      {"no last line end", "format 1\r\n" + chat},
      {"comments and empty lines", "; mine\r\n\r\nformat 1\r\n\r\n; a note\r\n" + chat + "\r\n\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SentLedger ledger;
    ASSERT_EQ(SentLedger::ReadResult::kRead, ReadFrom(ledger, c.text).result);
    EXPECT_TRUE(ledger.IsPosted(0x5c1f0e7a9b2d4e63ull));
  }
}

TEST(SentLedger, DamageIsFoundAndNamesItsLine) {
  const std::string chat = "chat 2026-06-14 5c1f0e7a9b2d4e63 posted 09:15 1.msg Pavel Orlov\r\n";
  const struct {
    const char* name;
    std::string text;
    std::size_t line;
  } kCases[] = {
      {"empty", "", 1},
      {"no format", chat, 1},
      {"format 0", "format 0\r\n", 1},
      {"format not a number", "format one\r\n", 1},
      {"format twice", "format 1\r\nformat 1\r\n", 2},
      {"format with more", "format 1 2\r\n", 1},
      {"another kind of line", "format 1\r\n" + chat + "sent 2026-06-14\r\n", 3},
      {"a day that is none", "format 1\r\nchat 2026-02-30 5c1f0e7a9b2d4e63 posted 09:15 1.msg P\r\n", 2},
      {"a short fingerprint", "format 1\r\nchat 2026-06-14 5c1f0e7a9b2d4e6 posted 09:15 1.msg P\r\n", 2},
      {"another state", "format 1\r\nchat 2026-06-14 5c1f0e7a9b2d4e63 sent 09:15 1.msg P\r\n", 2},
      {"no message", "format 1\r\nchat 2026-06-14 5c1f0e7a9b2d4e63 posted 09:15\r\n", 2},
      {"a broken escape", "format 1\r\nchat 2026-06-14 5c1f0e7a9b2d4e63 posted 09:15 1.msg P%2\r\n", 2},
      {"a log without its path", "format 1\r\nlog 2026-06-14\r\n", 2},
      {"two first days of a log", "format 1\r\nlog 2026-06-14 A.LOG\r\nlog 2026-06-15 a.log\r\n", 3},
      {"a seen line cut short", "format 1\r\nseen 2026-06-15 08:05:07 48213 A.LOG\r\n", 2},
      {"a seen time that is none", "format 1\r\nseen 2026-06-15 24:05:07 1 2 A.LOG\r\n", 2},
      {"seen twice", "format 1\r\nseen 2026-06-15 08:05:07 1 2 A\r\nseen 2026-06-15 08:05:07 1 2 A\r\n", 3},
      {"bytes of another file", std::string("MZ\x90\0\x03\r\n", 7), 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SentLedger ledger;
    ledger.PutChat(Chat(7, Date(2026, 6, 14)));  // the run's own change stays
    const SentLedger::ReadOutcome outcome = ReadFrom(ledger, c.text);
    EXPECT_EQ(SentLedger::ReadResult::kDamaged, outcome.result);
    EXPECT_EQ(c.line, outcome.line);
    // Just the run's own chat is left. In the case with another kind of line a good chat was read
    // before the damage, and the count shows that it was thrown away with the rest.
    EXPECT_EQ(1u, ledger.ChatCount());
    EXPECT_TRUE(ledger.IsPosted(7));
  }
}

// The "ticket" line would be damage in format 1. Reading stops at the format's line, so it is not
// looked at, and the result is kNewerFormat.
TEST(SentLedger, ANewerFormatIsToldApartFromDamage) {
  SentLedger ledger;
  const SentLedger::ReadOutcome outcome = ReadFrom(ledger, "; newer\r\nformat 2\r\nticket 1 2 3\r\n");
  EXPECT_EQ(SentLedger::ReadResult::kNewerFormat, outcome.result);
  EXPECT_EQ(2, outcome.format);
}

TEST(SentLedger, TheRunsChangesOutliveASecondReading) {
  SentLedger ledger;
  ASSERT_EQ(SentLedger::ReadResult::kRead,
            ReadFrom(ledger, "format 1\r\nchat 2026-06-14 0000000000000001 pending 09:15 C:\\N\\ A\r\n").result);
  ledger.PutChat(Chat(1, Date(2026, 6, 14)));  // posted by this run
  ledger.PutChat(Chat(2, Date(2026, 6, 14), LedgerState::kPending));
  ledger.PutLog({"CHAT.LOG", Date(2026, 6, 8), std::nullopt});
  // Another run wrote meanwhile: a chat of its own, and the first one pending.
  ASSERT_EQ(SentLedger::ReadResult::kRead,
            ReadFrom(ledger,
                     "format 1\r\nlog 2026-06-01 CHAT.LOG\r\n"
                     "chat 2026-06-14 0000000000000001 pending 09:15 C:\\N\\ A\r\n"
                     "chat 2026-06-14 0000000000000003 posted 10:00 C:\\N\\9.msg B\r\n")
                .result);
  // The file still has this chat as pending, and the run's posted change wins over it.
  EXPECT_TRUE(ledger.IsPosted(1));
  // Chat 2 is not in the file at all, so nothing there can overrule the run's pending entry.
  EXPECT_EQ(LedgerState::kPending, ledger.FindChat(2)->state);
  EXPECT_TRUE(ledger.IsPosted(3));
  // The run's first day, 2026-06-08, hides the 2026-06-01 that the second text gives for the same
  // log.
  EXPECT_EQ(Date(2026, 6, 8), ledger.FindLog("CHAT.LOG")->first_day);
  // Chat 1 is in both the file and the changes but counts once; 2 comes from the run and 3 from
  // the file.
  EXPECT_EQ(3u, ledger.ChatCount());
  const std::string text = Written(ledger);
  // Chat 1 must follow the log's line directly: a changed chat is written in the place of its old
  // line, not at the end with the new ones.
  EXPECT_NE(std::string::npos, text.find("\r\nlog 2026-06-08 CHAT.LOG\r\nchat 2026-06-14 0000000000000001 posted"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("log 2026-06-01")) << text;
}

// Chat 1 has its pending line first, so the posted one must win against the file's order. Chat 2
// is posted twice, and there the first line stays.
TEST(SentLedger, AChatListedTwiceIsOneChatAndPostedWins) {
  SentLedger ledger;
  ASSERT_EQ(SentLedger::ReadResult::kRead,
            ReadFrom(ledger,
                     "format 1\r\n"
                     "chat 2026-06-14 0000000000000001 pending 09:15 C:\\N\\ A\r\n"
                     "chat 2026-06-14 0000000000000001 posted 09:15 C:\\N\\1.msg A\r\n"
                     "chat 2026-06-14 0000000000000002 posted 09:15 C:\\N\\2.msg A\r\n"
                     "chat 2026-06-14 0000000000000002 posted 09:15 C:\\N\\3.msg A\r\n")
                .result);
  EXPECT_TRUE(ledger.IsPosted(1));
  EXPECT_EQ("C:\\N\\1.msg", ledger.FindChat(1)->message);
  EXPECT_EQ("C:\\N\\2.msg", ledger.FindChat(2)->message);
  EXPECT_EQ(2u, ledger.ChatCount());
}

TEST(SentLedger, DropsOnlyChatsNoRunCanMeetAgain) {
  SentLedger ledger;
  ledger.PutLog({"A.LOG", Date(2025, 6, 1), std::nullopt});
  ledger.PutLog({"B.LOG", Date(2026, 6, 1), std::nullopt});
  ledger.PutChat(Chat(1, Date(2025, 5, 31)));  // before every window and the limit
  ledger.PutChat(Chat(2, Date(2025, 6, 1)));   // in A.LOG's window
  ledger.PutChat(Chat(3, Date(2026, 6, 14)));
  // The limit is 2025-06-14, but A.LOG's window opens on 2025-06-01, so the day that counts is the
  // earlier one. Chat 2 is older than the limit and still stays; chat 1, one day before the
  // window, goes.
  ledger.DropChatsBefore(Date(2025, 6, 14));
  const std::string text = Written(ledger);
  EXPECT_EQ(std::string::npos, text.find("0000000000000001")) << text;
  EXPECT_NE(std::string::npos, text.find("0000000000000002")) << text;
  EXPECT_NE(std::string::npos, text.find("0000000000000003")) << text;
}

// Chat 1 was read from the file and chat 2 was only put by the run, so both ways of dropping are
// used.
TEST(SentLedger, APendingChatNotWrittenLeavesTheLedger) {
  SentLedger ledger;
  ASSERT_EQ(SentLedger::ReadResult::kRead,
            ReadFrom(ledger, "format 1\r\nchat 2026-06-14 0000000000000001 pending 09:15 C:\\N\\ A\r\n").result);
  ledger.PutChat(Chat(2, Date(2026, 6, 14), LedgerState::kPending));
  ledger.DropChat(1);
  ledger.DropChat(2);
  EXPECT_FALSE(ledger.FindChat(1));
  EXPECT_FALSE(ledger.FindChat(2));
  EXPECT_EQ(0u, ledger.ChatCount());
  // With both chats gone only the comment and the format's line are written, which is still a
  // ledger that can be read.
  EXPECT_EQ(std::string(kHead), Written(ledger));
}

TEST(SentLedger, TheNewestDayTellsOfAClockSetBack) {
  SentLedger ledger;
  EXPECT_EQ(std::nullopt, ledger.NewestDay());
  ASSERT_EQ(SentLedger::ReadResult::kRead,
            ReadFrom(ledger, "format 1\r\nchat 2026-06-20 0000000000000001 posted 09:15 C:\\N\\1.msg A\r\n").result);
  ledger.PutChat(Chat(2, Date(2026, 6, 14)));
  // The chat put last is the older one. The answer is the latest day of all, here from the file,
  // and not the day of the last change.
  EXPECT_EQ(Date(2026, 6, 20), ledger.NewestDay());
}

}  // namespace
}  // namespace wfy::run
