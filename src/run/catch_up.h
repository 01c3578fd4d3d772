// A catch-up run ("new"): every chat not yet posted, each exactly once.
#ifndef WFY_RUN_CATCH_UP_H_
#define WFY_RUN_CATCH_UP_H_

#include <chrono>
#include <optional>

#include <vector>

#include "clock/calendar.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "run/chat_log_scan.h"
#include "run/run_settings.h"
#include "run/sent_ledger.h"
#include "run/transcript_store.h"

namespace wfy::run {

/// How long a run waits for another run on the same node to finish.
inline constexpr std::chrono::seconds kLockWait{30};
/// A log's window never reaches back more than this many days.
inline constexpr int kMostDaysBack = 366;
/// After a run, a log's window begins at most this many days back, so that a
/// chat the mailer wrote late is still met.
inline constexpr int kDaysKept = 7;
/// A log whose size and time have not changed for this long has no chat in
/// progress.
inline constexpr std::chrono::minutes kQuietTime{60};

/// Posts every chat of the configured chat logs that the posting rule posts,
/// that lies in its log's window (from the log's first day in the ledger to
/// today), that has ended, and that the ledger of posted chats beside the
/// control file does not hold; records each in the ledger, and moves the
/// windows on.
void RunCatchUp(Run& run);

/// The first day of a log's window as a run begins: yesterday for a log the
/// ledger does not know; never more than kMostDaysBack days back; never after
/// today (a day left by a clock that was ahead: kDaysKept days back then).
/// `passed_over` gets the days moved over at the start, `was_ahead` whether
/// the day was after today. With `clock_set_back` (the ledger holds chats of
/// days after today) a known day is left as it is.
clock::Day WindowStart(std::optional<clock::Day> known, clock::Day today, bool clock_set_back, int* passed_over,
                       bool* was_ahead);

/// The first day of a read log's window after a run: the later of `first`
/// and kDaysKept days before today, but never later than `held` (the day of
/// a chat of the log that is waiting or could not be written); `first` as it
/// is when the clock was set back.
clock::Day NextWindowStart(clock::Day first, clock::Day today, std::optional<clock::Day> held, bool clock_set_back);

/// A chat of a log's window, with its day.
struct WindowChat {
  ScannedChat chat;
  clock::Day day;
};

/// What a read of a chat log found in its window.
struct LogWindow {
  /// The chats to post and those that have not ended; with `every_chat`,
  /// every chat.
  std::vector<WindowChat> chats;
  /// Chats the rule posts that the ledger holds as posted (not in `chats`,
  /// unless `every_chat`): counted only, as most of a long window's are.
  int already_posted = 0;
};

/// Reads a chat log once, no further than `stamp.size`: the chats of the
/// days from `first` to `today` (each header's year told by the log's order
/// and its time of last change). The lines of a chat to post (ended, or the
/// log `quiet`, and not posted by the ledger) are kept in `transcripts`.
LogWindow ReadLogWindow(platform::FileSystem& fs, const ChatRules& rules, const ShortText& path,
                        const platform::FileStamp& stamp, clock::Day first, clock::Day today, bool quiet,
                        const SentLedger& ledger, TranscriptStore& transcripts, bool every_chat = false);

/// Reads the ledger at `path` into `ledger`; a ledger not there yet is an
/// empty one. A damaged ledger, or one of a newer format, stops the run with
/// its line; a failure to open or read it throws IoFailure.
void LoadLedger(Run& run, const ShortText& path, SentLedger& ledger);

/// True when a log stamped `stamp` now was stamped so when a run saw it at
/// least kQuietTime before `now` (by the runs' clock).
bool QuietSince(const std::optional<SeenLog>& seen, const platform::FileStamp& stamp, const platform::DateTime& now);

}  // namespace wfy::run

#endif  // WFY_RUN_CATCH_UP_H_
