// The ledger of posted chats, kept beside the node's control files: which
// chats a catch-up run has posted, and what it saw of each chat log.
#ifndef WFY_RUN_SENT_LEDGER_H_
#define WFY_RUN_SENT_LEDGER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "clock/calendar.h"
#include "platform/clock.h"
#include "platform/dos_text.h"

namespace wfy::run {

/// The ledger's file and its lock file, in the folder of the control file.
inline constexpr const char* kLedgerName = "WFYSENT.DAT";
inline constexpr const char* kLedgerLockName = "WFYSENT.LCK";
/// Where a new copy of the ledger is written before it replaces the old one.
inline constexpr const char* kLedgerAsideName = "WFYSENT.NEW";
/// The ledger's format that this program writes and reads.
inline constexpr int kLedgerFormat = 1;

/// What a run saw of a chat log: its size and modification time, and when
/// (by the run's own clock) a run first saw them so.
struct SeenLog {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  platform::DateTime seen_at;
  /// True when a log stamped so is as it was seen.
  bool Shows(const platform::FileStamp& stamp) const { return size == stamp.size && modified == stamp.modified; }
};

/// What the ledger keeps of one chat log, by its path as the control file
/// writes it.
struct LedgerLog {
  std::string path;
  /// The first day of the log's window: its chats from this day on are posted.
  clock::Day first_day;
  std::optional<SeenLog> seen;
};

/// A chat is in the ledger once it is posted, and while it is being posted:
/// pending from just before its message is put in place until the run
/// records it posted. A run killed in between leaves it pending, and the
/// next run looks for its message before posting it again.
enum class LedgerState : std::uint8_t { kPosted, kPending };

/// One chat of the ledger.
struct LedgerChat {
  std::uint64_t fingerprint = 0;
  clock::Day day;        // with its year
  std::string time;      // hh:mm, as the chat's header writes it
  LedgerState state = LedgerState::kPosted;
  std::string message;   // posted: the message's path text; pending: the netmail folder
  std::string partner;   // the chat partner's name
};

/// The ledger in memory. It holds tens of thousands of chats in a few bytes
/// each beyond their text, and answers by fingerprint.
class SentLedger {
 public:
  enum class ReadResult { kRead, kDamaged, kNewerFormat };
  struct ReadOutcome {
    ReadResult result = ReadResult::kRead;
    std::size_t line = 0;  // the first line found damaged
    int format = 0;        // the format a newer ledger names
  };

  /// Replaces what is held by the ledger read from `text`: a comment, the
  /// format's line, then lines of logs, of what runs saw and of chats, in
  /// any order. Anything else is damage (and leaves the ledger empty). The
  /// changes made since (below) are kept: they are the run's own; but a chat
  /// the file holds as posted stays posted (another run posted it).
  ReadOutcome Read(platform::DosTextReader& text);
  /// Forgets what was read (a ledger not there yet), keeping the run's changes.
  void Clear();

  /// Writes the whole ledger, chats in the order they came, to `out` (in
  /// pieces), with CR LF line ends.
  void Write(const std::function<void(std::string_view)>& out) const;

  /// The chat of that fingerprint, or null.
  std::optional<LedgerChat> FindChat(std::uint64_t fingerprint) const;
  bool IsPosted(std::uint64_t fingerprint) const;
  /// Adds or replaces the chat of its fingerprint.
  void PutChat(const LedgerChat& chat);
  /// Drops the chat of that fingerprint (a pending chat whose message could
  /// not be written).
  void DropChat(std::uint64_t fingerprint);
  /// The day of the newest chat, if any.
  std::optional<clock::Day> NewestDay() const;
  /// How many chats the ledger holds.
  std::size_t ChatCount() const;

  /// The log of that path (letter case ignored), or nothing.
  std::optional<LedgerLog> FindLog(std::string_view path) const;
  void PutLog(const LedgerLog& log);
  /// Every log, the run's changes applied.
  std::vector<LedgerLog> Logs() const;

  /// Drops each chat whose day is before `limit` and before every log's
  /// first day.
  void DropChatsBefore(clock::Day limit);

 private:
  // A chat read from the file: its text (time, message, partner, as the
  // file writes them) kept in one string for all.
  struct ReadChat {
    std::uint64_t fingerprint;
    std::int32_t day;  // days since 1970-01-01
    std::uint32_t text_at;
    std::uint32_t text_size;
    LedgerState state;
    bool dropped;
  };
  bool ReadLine(std::string_view line, bool* format_seen, ReadOutcome* outcome);
  const ReadChat* FindRead(std::uint64_t fingerprint) const;
  void DropChange(std::size_t at);
  LedgerChat Unpack(const ReadChat& chat) const;
  void Index();

  std::vector<ReadChat> read_chats_;
  std::string read_text_;
  std::vector<std::uint32_t> by_fingerprint_;  // indexes of read_chats_
  std::vector<LedgerLog> read_logs_;
  // The run's changes, in the order made: they win over what was read, and
  // survive a second reading of the file.
  std::vector<LedgerChat> changes_;
  std::unordered_map<std::uint64_t, std::size_t> change_at_;
  std::vector<std::uint64_t> dropped_;
  std::vector<LedgerLog> log_changes_;
  std::optional<clock::Day> drop_before_;
};

}  // namespace wfy::run

#endif  // WFY_RUN_SENT_LEDGER_H_
