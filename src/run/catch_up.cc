// A catch-up run: every chat of the node's chat logs not yet posted, each
// exactly once, whatever runs were missed, repeated, or cut short.
#include "run/catch_up.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "clock/chat_years.h"
#include "config/control_file.h"
#include "platform/dos_text.h"
#include "platform/io_failure.h"
#include "run/chat_log_pass.h"
#include "run/transcript_store.h"

namespace wfy::run {
namespace {

// Reads no further than the size a log had when it was stamped, so that what
// is read is what the stamp stands for (the mailer may be writing on).
class LimitedInput : public platform::InputFile {
 public:
  LimitedInput(platform::InputFile& file, std::uint64_t limit) : file_(file), left_(limit) {}
  platform::IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (left_ == 0) return platform::IoStatus();
    platform::IoStatus status = file_.Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left_)), got);
    left_ -= *got;
    return status;
  }
  platform::IoStatus Close() override { return file_.Close(); }

 private:
  platform::InputFile& file_;
  std::uint64_t left_;
};

std::int64_t SecondsOf(const platform::DateTime& at) {
  const auto days = std::chrono::sys_days{clock::DayOf(at)}.time_since_epoch().count();
  return static_cast<std::int64_t>(days) * 86400 + at.hour * 3600 + at.minute * 60 + at.second;
}

// The counts of the run's closing line.
struct Counts {
  int posted = 0;
  int already = 0;
  int waiting = 0;
  int not_written = 0;
};

class CatchUp {
 public:
  explicit CatchUp(Run& run)
      : run_(run),
        s_(run.settings),
        report_(run.report),
        fs_(run.host.fs),
        today_(clock::DayOf(run.settings.Now)),
        ledger_path_(run.settings.ControlDir + kLedgerName),
        lock_path_(run.settings.ControlDir + kLedgerLockName),
        aside_path_(run.settings.ControlDir + kLedgerAsideName) {}

  void Go() {
    Say("Ledger of posted chats: " + ledger_path_);
    TakeLock();
    ReadLedger();
    if (std::optional<clock::Day> newest = ledger_.NewestDay(); newest && *newest > today_) {
      clock_set_back_ = true;
      Say("The ledger holds chats of days up to " + clock::DayText(*newest) + ", after today (" +
          clock::DayText(today_) + "): is the clock right? Nothing is dropped from it.");
    }
    SettleAliases(run_);
    std::uint8_t index = 1;
    ShortText value = config::ControlValue(run_.control, "Chat_Log", index);
    if (value.empty()) report_.FatalMissingKey("Chat_Log");
    for (; !value.empty(); value = config::ControlValue(run_.control, "Chat_Log", ++index)) {
      CatchUpLog(value);
      if (index == 255) break;  // occurrences are counted in 8 bits
    }
    if (!clock_set_back_) {
      // The logs of other control files in the folder, or of lines taken out
      // of this one, keep no window older than a year either: their first
      // days must not keep every chat in the ledger for ever.
      const clock::Day earliest = clock::DaysAfter(today_, -kMostDaysBack);
      for (LedgerLog log : ledger_.Logs()) {
        if (log.first_day >= earliest) continue;
        log.first_day = earliest;
        ledger_.PutLog(log);
      }
      ledger_.DropChatsBefore(earliest);
    }
    WriteLedger();
    Say("Chats posted: " + std::to_string(counts_.posted) + ", already posted: " + std::to_string(counts_.already) +
        ", waiting: " + std::to_string(counts_.waiting) + ", not written: " + std::to_string(counts_.not_written) +
        ".");
  }

 private:
  void Say(const ShortText& line) {
    report_.SetTextColor(report::kLightBlue);
    report_.WriteLineBoth(line);
  }

  // The folder of the ledger as a stop line names it.
  ShortText LedgerFolder() const { return s_.ControlDir.empty() ? ShortText("the current folder") : s_.ControlDir; }

  [[noreturn]] void LedgerStop(const platform::IoStatus& status) {
    report_.FatalStop("Cannot keep the ledger of posted chats in " + LedgerFolder() + " (" +
                      ShortText(platform::DosErrorName(status.code())) + ")!");
  }

  void TakeLock() {
    bool held = false;
    platform::IoStatus status = fs_.LockFile(lock_path_, std::chrono::milliseconds(0), &lock_, &held);
    if (!status.ok()) LedgerStop(status);
    if (!held) return;
    report_.SetTextColor(report::kLightBlue);
    report_.WriteBoth("Another run is posting for this node: waiting up to " + std::to_string(kLockWait.count()) +
                      " seconds... ");
    status = fs_.LockFile(lock_path_, kLockWait, &lock_, &held);
    if (!status.ok()) LedgerStop(status);
    if (held) {
      report_.WriteLineBoth("Timed out!");
      report_.FatalStop("Ledger " + ledger_path_ + " is held by another run!");
    }
    report_.WriteLineBoth("OK!");
  }

  // A lock file deleted or replaced while the run holds it no longer keeps
  // another run out: take the one now there, and read what another run may
  // have written meanwhile (the run's own changes are kept).
  void KeepLock() {
    if (lock_->StillHeld()) return;
    lock_.reset();
    Say("The ledger's lock file " + lock_path_ + " was deleted or replaced: taking it again.");
    TakeLock();
    ReadLedger();
  }

  void ReadLedger() { LoadLedger(run_, ledger_path_, ledger_); }

  // Replaces the ledger whole: a kill at any moment leaves the old one or
  // the new one.
  void WriteLedger() {
    KeepLock();
    std::unique_ptr<platform::ReplacementFile> file;
    platform::IoStatus status = fs_.CreateReplacement(ledger_path_, aside_path_, &file);
    if (!status.ok()) LedgerStop(status);
    ledger_.Write([&](std::string_view bytes) {
      if (status.ok()) status = file->Write(bytes);
    });
    if (status.ok()) status = file->Commit();
    if (!status.ok()) LedgerStop(status);
  }

  void CatchUpLog(const ShortText& value) {
    const std::optional<LedgerLog> known = ledger_.FindLog(value.view());
    int passed_over = 0;
    bool was_ahead = false;
    const clock::Day first = WindowStart(known ? std::optional(known->first_day) : std::nullopt, today_,
                                         clock_set_back_, &passed_over, &was_ahead);
    s_.ChatLogPath = ChatLogPathOf(s_, value);
    const ShortText& path = s_.ChatLogPath;
    if (was_ahead) {
      Say("The window of " + path + " began on " + clock::DayText(known->first_day) +
          ", after today: is the clock right? It now begins on " + clock::DayText(first) + ".");
    }
    if (passed_over > 0) {
      Say("More than " + ShortText(std::to_string(kMostDaysBack)) + " days to post from " + path + ": the " +
          ShortText(std::to_string(passed_over)) + " days before " + clock::DayText(first) + " are passed over.");
    }
    LedgerLog log{value.str(), first, known ? known->seen : std::nullopt};
    report_.WriteBoth("Searching for " + path + "... ");
    if (!fs_.FileExists(path)) {
      report_.WriteLineBoth("Not Found!");
      // Its chats wait for it: a share mounted late, a log restored.
      if (fs_.LookupEntry(path) == platform::EntryLookup::kFound) {
        const ShortText line = "Chat log " + path + " is there but read-only or not writable for this user!";
        report_.SetTextColor(report::kLightRed);
        report_.WriteLineBoth(line);
        report_.NoteNotDone(line.view());
      }
      Say("  Its chats from " + clock::DayText(first) + " on are posted once it is found.");
      ledger_.PutLog(log);
      return;
    }
    report_.WriteLineBoth("OK!");
    platform::FileStamp stamp;
    platform::CheckIo(fs_.StampOf(path, &stamp), "finding", path.view());
    Say("  Posting its chats of " + clock::DayText(first) + " to " + clock::DayText(today_) + ":");
    const bool quiet = QuietSince(log.seen, stamp, s_.Now);
    TranscriptStore transcripts(fs_);
    LogWindow window = ReadLogWindow(fs_, RulesOf(s_), path, stamp, first, today_, quiet, ledger_, transcripts);
    counts_.already += window.already_posted;
    const std::vector<WindowChat>& chats = window.chats;

    std::optional<clock::Day> held;
    auto hold = [&held](clock::Day day) { held = held ? std::min(*held, day) : day; };
    struct Selected {
      const WindowChat* chat;
      std::optional<LedgerChat> pending;  // left by a run cut short
    };
    std::vector<Selected> selected;
    for (const WindowChat& chat : chats) {
      if (!chat.chat.ended && !quiet) {
        ++counts_.waiting;
        hold(chat.day);
        continue;
      }
      if (chat.chat.verdict != ChatVerdict::kPosted) continue;
      // The window holds no chat the ledger has posted: what it knows of one
      // is that it is pending. A chat met twice (one log named twice, a chat
      // copied into two) is taken on once.
      if (!chosen_.insert(chat.chat.fingerprint).second) {
        ++counts_.already;
        continue;
      }
      selected.push_back({&chat, ledger_.FindChat(chat.chat.fingerprint)});
    }

    if (!selected.empty()) {
      // In the ledger before any message is in place: a run killed from now
      // on leaves them pending, and the next run looks for them first.
      KeepLock();
      bool new_pending = false;
      for (const Selected& one : selected) {
        if (one.pending || ledger_.IsPosted(one.chat->chat.fingerprint)) continue;
        ledger_.PutChat(ChatEntry(*one.chat, LedgerState::kPending, s_.InboundDir));
        new_pending = true;
      }
      if (new_pending) WriteLedger();
    }
    for (const Selected& one : selected) {
      const WindowChat& chat = *one.chat;
      KeepLock();
      if (ledger_.IsPosted(chat.chat.fingerprint)) {  // another run took the lock meanwhile
        ++counts_.already;
        continue;
      }
      const int year = static_cast<int>(chat.day.year());
      ChatPosted posted = one.pending ? PostScannedChat(run_, chat.chat, transcripts, year, &finder_,
                                                        ShortText(one.pending->message))
                                      : PostScannedChat(run_, chat.chat, transcripts, year);
      if (posted.written) {
        ledger_.PutChat(ChatEntry(chat, LedgerState::kPosted, posted.message));
        ++(posted.found ? counts_.already : counts_.posted);
      } else {
        // Not in the ledger: the next run posts it.
        ledger_.DropChat(chat.chat.fingerprint);
        ++counts_.not_written;
        hold(chat.day);
      }
    }
    log.first_day = NextWindowStart(first, today_, held, clock_set_back_);
    if (!log.seen || !log.seen->Shows(stamp)) log.seen = SeenLog{stamp.size, stamp.modified, s_.Now};
    ledger_.PutLog(log);
  }

  static LedgerChat ChatEntry(const WindowChat& chat, LedgerState state, const ShortText& message) {
    return LedgerChat{.fingerprint = chat.chat.fingerprint,
                      .day = chat.day,
                      .time = chat.chat.time.str(),
                      .state = state,
                      .message = message.str(),
                      .partner = chat.chat.partner_name.str()};
  }

  Run& run_;
  RunSettings& s_;
  report::Reporter& report_;
  platform::FileSystem& fs_;
  const clock::Day today_;
  const ShortText ledger_path_;
  const ShortText lock_path_;
  const ShortText aside_path_;
  std::unique_ptr<platform::FileLock> lock_;  // held to the end of the run
  SentLedger ledger_;
  bool clock_set_back_ = false;
  std::unordered_set<std::uint64_t> chosen_;  // chats this run has taken on
  netmail::MessageFinder finder_;
  Counts counts_;
};

}  // namespace

LogWindow ReadLogWindow(platform::FileSystem& fs, const ChatRules& rules, const ShortText& path,
                        const platform::FileStamp& stamp, clock::Day first, clock::Day today, bool quiet,
                        const SentLedger& ledger, TranscriptStore& transcripts, bool every_chat) {
  YearDays days;
  for (clock::Day day = first; day <= today; day = clock::DaysAfter(day, 1)) {
    days.set(static_cast<std::size_t>(clock::LeapYearDay(clock::DayMonthText(day).view())));
  }
  std::vector<std::uint16_t> header_days;
  std::vector<ScannedChat> scanned;
  // Chats posted before: their header and day alone, a few bytes each.
  std::vector<std::pair<std::size_t, std::uint16_t>> posted_before;
  {
    std::unique_ptr<platform::InputFile> file = platform::OpenForReading(fs, path);
    LimitedInput limited(*file, stamp.size);
    platform::DosTextReader reader(limited, path.str());
    ChatLogScan scan(rules, reader, transcripts);
    scan.ScanAll(
        days, &header_days,
        [&](const ScannedChat& chat) {
          return !every_chat && (chat.ended || quiet) && !ledger.IsPosted(chat.fingerprint);
        },
        [&](const ScannedChat& chat) {
          if (!every_chat && chat.verdict == ChatVerdict::kPosted && ledger.IsPosted(chat.fingerprint)) {
            posted_before.emplace_back(chat.header, header_days.back());
          } else if (every_chat || chat.verdict == ChatVerdict::kPosted || !chat.ended) {
            scanned.push_back(chat);
          }
        });
    platform::CheckIo(file->Close(), "closing", path.view());
  }
  // The log's own time tells its last chat's year; a time after today (a
  // clock that was ahead, a copy that kept no time) does not.
  clock::Day reference = clock::DayOf(stamp.modified_local);
  if (!reference.ok() || reference > today) reference = today;
  const std::vector<std::uint16_t> years = clock::HeaderYears(header_days, reference);
  auto in_window = [&](std::optional<clock::Day> day) { return day && *day >= first && *day <= today; };
  LogWindow window;
  for (ScannedChat& chat : scanned) {
    std::optional<clock::Day> day = clock::DayIn(years[chat.header], chat.date.view());
    if (in_window(day)) window.chats.push_back(WindowChat{std::move(chat), *day});
  }
  for (const auto& [header, leap_day] : posted_before) {
    if (in_window(clock::DayIn(years[header], leap_day))) ++window.already_posted;
  }
  return window;
}

void LoadLedger(Run& run, const ShortText& path, SentLedger& ledger) {
  std::unique_ptr<platform::InputFile> file;
  platform::IoStatus status = run.host.fs.OpenRead(path, &file);
  if (status == platform::DosError::kFileNotFound) {
    ledger.Clear();
    return;
  }
  platform::CheckIo(status, "opening", path.view());
  platform::DosTextReader text(*file, path.str());
  const SentLedger::ReadOutcome outcome = ledger.Read(text);
  platform::CheckIo(file->Close(), "closing", path.view());
  switch (outcome.result) {
    case SentLedger::ReadResult::kRead: return;
    case SentLedger::ReadResult::kDamaged:
      run.report.FatalStop("Ledger " + path + " is damaged in line " + ShortText(std::to_string(outcome.line)) +
                           "! Correct or delete it.");
    case SentLedger::ReadResult::kNewerFormat:
      run.report.FatalStop("Ledger " + path + " has format " + ShortText(std::to_string(outcome.format)) +
                           ", newer than this program's " + ShortText(std::to_string(kLedgerFormat)) +
                           ": use a newer version!");
  }
}

clock::Day WindowStart(std::optional<clock::Day> known, clock::Day today, bool clock_set_back, int* passed_over,
                       bool* was_ahead) {
  *passed_over = 0;
  *was_ahead = false;
  if (!known) return clock::DaysAfter(today, -1);
  if (clock_set_back) return *known;
  if (*known > today) {
    *was_ahead = true;
    return clock::DaysAfter(today, -kDaysKept);
  }
  const clock::Day earliest = clock::DaysAfter(today, -kMostDaysBack);
  if (*known < earliest) {
    *passed_over = clock::DaysFrom(*known, earliest);
    return earliest;
  }
  return *known;
}

clock::Day NextWindowStart(clock::Day first, clock::Day today, std::optional<clock::Day> held, bool clock_set_back) {
  if (clock_set_back) return first;
  clock::Day next = std::max(first, clock::DaysAfter(today, -kDaysKept));
  if (held) next = std::min(next, *held);
  return next;
}

bool QuietSince(const std::optional<SeenLog>& seen, const platform::FileStamp& stamp, const platform::DateTime& now) {
  if (!seen || !seen->Shows(stamp)) return false;
  return SecondsOf(now) - SecondsOf(seen->seen_at) >=
         std::chrono::duration_cast<std::chrono::seconds>(kQuietTime).count();
}

void RunCatchUp(Run& run) { CatchUp(run).Go(); }

}  // namespace wfy::run
