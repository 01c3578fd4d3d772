// Writes a ledger of posted chats for bench/run: every chat of a node's chat
// log that the posting rule posts, whose day lies in the window of DAYS days
// that ends on TODAY, but not the chats of the chosen day; so that a "new" run
// on that day finds only the chosen day's chats to post. The log is read once
// as a run reads it, the years of its headers told as a run tells them.
//
//   wfy_bench_ledger CONTROL_FILE TODAY DAYS DD/MM OUTPUT [--made-up N]
//
// CONTROL_FILE is a DOS path (WFY_DRIVE_C names drive C:); the language file
// beside it gives the header texts, the control file the sysop's name, the
// first Chat_Log and Mail_In. TODAY is yyyy-mm-dd. --made-up adds N chats
// that no log holds, on the window's days before TODAY (the chats of logs
// rotated away). OUTPUT is a host path. The figures go to standard output as
// name=value lines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/calendar.h"
#include "clock/chat_years.h"
#include "config/control_file.h"
#include "config/language_table.h"
#include "platform/host_file_system.h"
#include "platform/io_failure.h"
#include "run/catch_up.h"
#include "run/sent_ledger.h"
#include "run/transcript_store.h"
#include "text/path_text.h"

namespace {

using wfy::ShortText;
namespace run = wfy::run;

constexpr std::uint16_t kPartnerMarkerText = 120;
constexpr std::uint16_t kIgnoreSuffixText = 126;
constexpr std::string_view kKeywords[] = {"SysOp", "Chat_Log", "Mail_In"};

int Usage() {
  std::fprintf(stderr, "usage: wfy_bench_ledger CONTROL_FILE TODAY DAYS DD/MM OUTPUT [--made-up N]\n");
  return 2;
}

std::uint64_t Mixed(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 8) return Usage();
  const ShortText control_path(argv[1]);
  const std::optional<wfy::clock::Day> today = wfy::clock::ParseIsoDay(argv[2]);
  const int days = std::atoi(argv[3]);
  const std::string chosen = argv[4];
  const char* output = argv[5];
  long made_up = 0;
  if (argc == 8) {
    if (std::strcmp(argv[6], "--made-up") != 0) return Usage();
    made_up = std::atol(argv[7]);
  }
  if (!today || days < 1 || days > run::kMostDaysBack || wfy::clock::LeapYearDay(chosen) == 0 || made_up < 0) {
    return Usage();
  }
  const wfy::clock::Day first = wfy::clock::DaysAfter(*today, -(days - 1));

  try {
    std::unique_ptr<wfy::platform::FileSystem> fs = wfy::platform::MakeHostFileSystem();
    const std::size_t cut = control_path.view().find_last_of(std::string(wfy::text::kPathSeparators) + ":");
    const ShortText control_dir = cut == std::string_view::npos ? ShortText() : control_path.Sub(0, cut + 1);
    wfy::config::LanguageTable language;
    if (wfy::config::LoadLanguageFile(language, *fs, control_dir + "t-mail.lng") == 0) {
      std::fprintf(stderr, "no language file beside %s\n", argv[1]);
      return 1;
    }
    wfy::config::ControlValues control;
    wfy::config::ReadControlFile(control, *fs, control_path, kKeywords);
    const run::ChatRules rules{wfy::config::LanguageString(language, kPartnerMarkerText),
                               wfy::config::LanguageString(language, kIgnoreSuffixText),
                               wfy::config::ControlValue(control, "SysOp", 1)};
    const ShortText log_value = wfy::config::ControlValue(control, "Chat_Log", 1);
    const ShortText inbound = wfy::config::ControlValue(control, "Mail_In", 1);
    const ShortText log_path = wfy::text::HasPathSeparator(log_value) ? log_value : control_dir + log_value;

    // The program's own read of the window, every chat and no transcript.
    wfy::platform::FileStamp stamp;
    wfy::platform::CheckIo(fs->StampOf(log_path, &stamp), "finding", log_path.view());
    run::TranscriptStore transcripts(*fs);
    const run::LogWindow window = run::ReadLogWindow(*fs, rules, log_path, stamp, first, *today, true,
                                                     run::SentLedger(), transcripts, true);

    run::SentLedger ledger;
    ledger.PutLog(run::LedgerLog{log_value.str(), first, std::nullopt});
    long message = 0;
    auto put = [&](std::uint64_t fingerprint, wfy::clock::Day day, std::string time, std::string partner) {
      ledger.PutChat(run::LedgerChat{.fingerprint = fingerprint,
                                     .day = day,
                                     .time = std::move(time),
                                     .state = run::LedgerState::kPosted,
                                     .message = inbound.str() + std::to_string(++message) + ".MSG",
                                     .partner = std::move(partner)});
    };
    long window_posts = 0, chosen_posts = 0;
    for (const run::WindowChat& chat : window.chats) {
      if (chat.chat.verdict != run::ChatVerdict::kPosted) continue;
      if (chat.chat.date.view() == chosen) {
        ++chosen_posts;
        continue;
      }
      ++window_posts;
      put(chat.chat.fingerprint, chat.day, chat.chat.time.str(), chat.chat.partner_name.str());
    }
    static constexpr const char* kPartners[] = {"Pavel Orlov", "Olga Vetrova", "Nikolai Zuev", "Irina Sokolova",
                                                "Dmitry Petrov", "Anna Kuznetsova", "Viktor Morozov", "Elena Volkova"};
    const int made_up_days = std::max(days - 1, 1);
    for (long i = 0; i < made_up; ++i) {
      const std::uint64_t random = Mixed(static_cast<std::uint64_t>(i) + 0x5EED);
      const wfy::clock::Day day = wfy::clock::DaysAfter(first, static_cast<int>(i % made_up_days));
      char time[8];
      std::snprintf(time, sizeof time, "%02d:%02d", static_cast<int>(random % 24), static_cast<int>(random / 24 % 60));
      put(random, day, time, kPartners[random / 1440 % std::size(kPartners)]);
    }

    std::FILE* out = std::fopen(output, "wb");
    if (out == nullptr) {
      std::perror(output);
      return 1;
    }
    bool failed = false;
    ledger.Write([&](std::string_view bytes) {
      if (!failed && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) failed = true;
    });
    if (std::fclose(out) != 0 || failed) {
      std::perror(output);
      return 1;
    }
    std::printf("first_day=%s\nwindow_posts=%ld\nchosen_posts=%ld\nledger_chats=%zu\n",
                wfy::clock::IsoDayText(first).c_str(), window_posts, chosen_posts, ledger.ChatCount());
  } catch (const wfy::platform::IoFailure& failure) {
    std::fprintf(stderr, "%s\n", wfy::platform::IoFailureLine(failure).c_str());
    return 1;
  }
  return 0;
}
