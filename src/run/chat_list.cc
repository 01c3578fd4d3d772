/*
 * Prints what a run would do with the chats it finds, without posting them. ListChats settles the
 * date argument, loads the settings and hands over to Listing, either for one day or for each
 * log's catch-up window. Both ways walk the configured logs through ForEachLog, turn a verdict
 * into words and print through Row and Show. The day listing goes by the verdict alone; the
 * catch-up listing also asks the ledger and whether a chat has ended.
 */
#include "run/chat_list.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "clock/date_text.h"
#include "config/control_file.h"
#include "platform/dos_text.h"
#include "platform/io_failure.h"
#include "run/catch_up.h"
#include "run/chat_log_pass.h"
#include "run/settings_load.h"

namespace wfy::run {
namespace {

// A listing line fits a screen of 80 columns.
constexpr std::size_t kWidth = 79;

// The switch has no default, so a compiler that checks enum switches can point out a new verdict
// without a text. kJustBegun leaves the switch for the last return.
const char* Reason(ChatVerdict verdict) {
  switch (verdict) {
    case ChatVerdict::kPosted: return "would be posted";
    case ChatVerdict::kSysOpsOwn: return "the sysop's own chat";
    case ChatVerdict::kEmpty: return "an empty chat";
    case ChatVerdict::kNotesOnly: return "notes only";
    case ChatVerdict::kSysOpFirst: return "the sysop typed first";
    case ChatVerdict::kAnswered: return "the sysop answered";
    case ChatVerdict::kJustBegun: break;
  }
  return "still in progress";
}

// The kind is known once the line after the header was read.
const char* Kind(const ScannedChat& chat) {
  switch (chat.verdict) {
    case ChatVerdict::kSysOpsOwn:
    case ChatVerdict::kEmpty:
    case ChatVerdict::kJustBegun: return "-";
    default: return chat.buffered ? "buffered" : "direct";
  }
}

// Cuts or pads to exactly `width` bytes, so that the next column starts at the same place in each
// row.
std::string Column(std::string_view text, std::size_t width) {
  std::string column(text.substr(0, width));
  column.resize(width, ' ');
  return column;
}

// Keeps references into the run, which must outlive it. The settings are read when Day or CatchUp
// is called, so they must be loaded by then.
class Listing {
 public:
  explicit Listing(Run& run) : run_(run), s_(run.settings), fs_(run.host.fs) {}

  void Day() {
    ForEachLog([this](const ShortText& path, const ShortText&) {
      // The heading goes out before the scan, because the rows are printed while the log is being
      // read.
      Show(path.str());
      TranscriptStore unused(fs_);
      std::unique_ptr<platform::InputFile> file = platform::OpenForReading(fs_, path);
      platform::DosTextReader reader(*file, path.str());
      ChatLogScan(RulesOf(s_), reader, unused).ScanDay(s_.DateText, [this](const ScannedChat& chat) {
        Row(chat.date.str(), chat, Reason(chat.verdict), 24);
      });
      platform::CheckIo(file->Close(), "closing", path.view());
    });
  }

  void CatchUp() {
    SentLedger ledger;
    LoadLedger(run_, s_.ControlDir + kLedgerName, ledger);
    const clock::Day today = clock::DayOf(s_.Now);
    std::optional<clock::Day> newest = ledger.NewestDay();
    // Taken once, from the ledger's newest day over its logs: with a newest day of 16/06 and a
    // clock at 15/06 it is true, and each window is then worked out with that knowledge.
    const bool clock_set_back = newest && *newest > today;
    // Shared by all logs, so that a chat found in two of them is shown as to be posted only the
    // first time.
    std::unordered_set<std::uint64_t> listed;
    ForEachLog([&](const ShortText& path, const ShortText& value) {
      // The ledger is asked by the value as configured, not by the path made from it.
      const std::optional<LedgerLog> known = ledger.FindLog(value.view());
      int passed_over = 0;
      bool was_ahead = false;
      const clock::Day first = WindowStart(known ? std::optional(known->first_day) : std::nullopt, today,
                                           clock_set_back, &passed_over, &was_ahead);
      Show(path.str() + ": chats of " + clock::DayText(first).str() + " to " + clock::DayText(today).str());
      platform::FileStamp stamp;
      platform::CheckIo(fs_.StampOf(path, &stamp), "finding", path.view());
      const bool quiet = QuietSince(known ? known->seen : std::nullopt, stamp, s_.Now);
      TranscriptStore unused(fs_);
      for (const WindowChat& chat :
           ReadLogWindow(fs_, RulesOf(s_), path, stamp, first, today, quiet, ledger, unused, true).chats) {
        const char* reason = Reason(chat.chat.verdict);
        // This test comes first: a chat still open in a log that is not quiet is in progress
        // whatever its verdict, and its fingerprint does not get into `listed`. In a quiet log the
        // verdict decides even without an end line.
        if (!chat.chat.ended && !quiet) {
          reason = "still in progress";
        } else if (chat.chat.verdict == ChatVerdict::kPosted &&
                   (ledger.IsPosted(chat.chat.fingerprint) || !listed.insert(chat.chat.fingerprint).second)) {
          reason = "already posted";
        }
        // The day with its year takes 10 columns instead of 5, so the name gets 20 instead of 24.
        // The text before the reason is then 52 columns wide, against 51 in the day listing.
        Row(clock::DayText(chat.day).str(), chat.chat, reason, 20);
      }
    });
  }

 private:
  // Calls `log` with each chat log that is there; names the others.
  template <typename Log>
  void ForEachLog(Log log) {
    // Entries count from 1 and the first empty one ends the list. An empty first entry is a
    // missing key, not an empty list.
    std::uint8_t index = 1;
    ShortText value = config::ControlValue(run_.control, "Chat_Log", index);
    if (value.empty()) run_.report.FatalMissingKey("Chat_Log");
    for (; !value.empty(); value = config::ControlValue(run_.control, "Chat_Log", ++index)) {
      const ShortText path = ChatLogPathOf(s_, value);
      if (fs_.FileExists(path)) {
        log(path, value);
      } else {
        Show(path.str() + ": Not Found!");
      }
      // Must come before the increment: the index has 8 bits, so after 255 it would wrap to 0 and
      // the walk could start over.
      if (index == 255) break;
    }
  }

  void Row(const std::string& day, const ScannedChat& chat, const char* reason, std::size_t name_width) {
    Show("  " + day + " " + chat.time.str() + "  " + Column(chat.partner_name.view(), name_width) + "  " +
         Column(Kind(chat), 8) + "  " + reason);
  }

  // A line too long for the screen keeps its end, where a path names its file.
  void Show(std::string line) {
    // The dots count towards the width: a line of 85 bytes loses its first 9, and "..." with the
    // other 76 makes 79.
    if (line.size() > kWidth) line = "..." + line.substr(line.size() - (kWidth - 3));
    run_.host.console.Write(line);
    run_.host.console.WriteLineEnd();
  }

  Run& run_;
  RunSettings& s_;
  platform::FileSystem& fs_;
};

}  // namespace

int ListChats(Run& run) {
  // Comes before the first possible stop, so that a wrong date is already reported quietly.
  run.report.BeQuiet();
  std::vector<ShortText>& args = run.args;
  args.erase(args.begin());  // "--list": the rest is as a run's
  // The control file is now args[0] and the date args[1], so a control file alone gets "-1" as its
  // date.
  if (args.size() < 2) args.push_back("-1");
  RunSettings& s = run.settings;
  s.DateText = args[1];
  // The clock is read before the date is parsed, because "-1" counts back from it. Parsing
  // rewrites DateText in place and leaves it empty for a form it does not know.
  s.Now = run.host.clock.Now();
  clock::ParseDateArgument(s.DateText, s.Now);
  if (s.DateText.empty()) {
    run.report.FatalStop("Invalid date format! Must be \"dd/mm\", \"0\", \"-1\" or \"new\"!",
                         report::StopCause::kCommandLine);
  }
  // Like a wrong date, this is refused before the settings are loaded.
  if (s.DateText == "i") {
    run.report.FatalStop("The usage notification has no chats to list!", report::StopCause::kCommandLine);
  }
  LoadSettings(run);
  Listing listing(run);
  if (s.DateText == clock::kCatchUpText) {
    listing.CatchUp();
  } else {
    listing.Day();
  }
  return 0;
}

}  // namespace wfy::run
