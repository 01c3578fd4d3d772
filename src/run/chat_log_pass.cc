// The chat log pass: the chosen day's chats become netmail for the sysop.
#include "run/chat_log_pass.h"

#include <optional>
#include <vector>

#include "config/address_alias.h"
#include "config/control_file.h"
#include "config/node_address.h"
#include "netmail/chat_transcript.h"
#include "platform/dos_text.h"
#include "platform/io_failure.h"
#include "text/path_text.h"

namespace wfy::run {
namespace {

constexpr const char* kBar = "\xB3";  // code page 866 vertical bar
// The transcripts are private and may have no name; I/O stop lines call
// them by the name the temporary transcript had on DOS.
constexpr const char* kTranscriptsName = "$$$.$$$";
// Transcripts are short: a small buffer reads them.
constexpr std::size_t kTranscriptBuffer = 16 * 1024;

}  // namespace

// ControlDir and the value are joined with nothing put between them, so ControlDir has to end with
// its separator: "C:\TMAIL\" and "CHAT.LOG" give "C:\TMAIL\CHAT.LOG". A value with a separator is
// returned as it stands, not resolved against the folder.
ShortText ChatLogPathOf(const RunSettings& settings, const ShortText& value) {
  return text::HasPathSeparator(value) ? value : settings.ControlDir + value;
}

ChatRules RulesOf(const RunSettings& settings) {
  return ChatRules{settings.PartnerMarker, settings.IgnoreSuffix, settings.SysOpName};
}

void SettleAliases(Run& run) {
  RunSettings& s = run.settings;
  report::Reporter& report = run.report;
  s.AliasPath = config::ControlValue(run.control, "AddressAliases", 1);
  report.SetTextColor(report::kLightBlue);
  if (s.AliasPath.empty()) {
    report.WriteLineBoth("AddressAliases variable not defined! Address aliases not used!");
    return;
  }
  s.AliasPath = ChatLogPathOf(s, s.AliasPath);
  if (!run.host.fs.FileExists(s.AliasPath)) {
    report.WriteLineBoth("Address aliases file not found! Address aliases not used!");
    // An empty path is what switches aliases off: PostScannedChat tests it before it resolves an
    // address, so the path of an absent file must not stay here.
    s.AliasPath.Clear();
    return;
  }
  report.WriteLineScreen("  AddressAliases: " + s.AliasPath);
}

ChatPosted PostScannedChat(Run& run, const ScannedChat& chat, TranscriptStore& transcripts, int year,
                           netmail::MessageFinder* finder, const ShortText& look_in) {
  RunSettings& s = run.settings;
  report::Reporter& report = run.report;
  ShortText address = chat.partner_address;
  // The alias goes in before the own address is chosen, so the choice is made for the address the
  // message will carry. With an alias from 2:5020/2 to 2:463/99, an own 2:5020/1 is a match by
  // zone only.
  if (!s.AliasPath.empty()) config::ResolveAlias(run.host.fs, s.AliasPath, address);
  report.SetTextColor(report::kDarkGray);
  report.WriteLineScreen("  Got it!");
  report.WriteScreen(ShortText("  ") + kBar + "Searching for matching AKA... ");
  config::AkaChoice choice = config::ChooseOwnAka(s.Addresses, address);
  ShortText own_aka = choice.address;
  switch (choice.level) {
    case config::kZoneNetMatch: report.WriteLineScreen("Found!"); break;
    case config::kZoneMatch: report.WriteLineScreen("Found! Zone match only."); break;
    default: report.WriteLineScreen("Failed! Using default."); break;
  }
  // Domains come off after the choice, which gets the partner's address whole; from here on the
  // lines and the message use the short forms.
  config::StripDomain(address);
  config::StripDomain(own_aka);
  const std::string creating = std::string("  ") + kBar + "Creating MSG [" + address.str() + " -=> " +
                               own_aka.str() + "]... ";
  report.WriteBoth(creating);
  platform::DosTextReader source(transcripts.ReadFrom(chat.transcript_at), kTranscriptsName, kTranscriptBuffer);
  // A chat's time has no seconds, so "21:05" goes out as "21:05:00". With `year` 0 the clock is
  // read here, once for each chat, so two messages of one run can differ in year.
  const netmail::ChatPost post{.partner_name = chat.partner_name,
                               .partner_address = address,
                               .sysop_name = s.SysOpName,
                               .own_aka = own_aka,
                               .date_text = chat.date,
                               .chat_time = chat.time + ":00",
                               .year = year != 0 ? year : run.host.clock.Now().year};
  ChatPosted posted;
  std::unique_ptr<netmail::MessageText> message =
      netmail::WriteChatMessage(run.host.fs, run.numbers, s.InboundDir, post, source, finder != nullptr);
  if (message && finder != nullptr) {
    if (std::optional<ShortText> there = finder->Find(run.host.fs, look_in, message->copy())) {
      report.WriteLineLogFirst("Already in " + *there + "!");
      return ChatPosted{.written = true, .found = true, .message = *there};
    }
  }
  // Reported as soon as it is in place, before anything may end the run.
  bool reported = false;
  // Room for the outcome line is reserved first: if the log cannot take it, the run stops while
  // the message is not yet in place. The callback then writes the outcome from inside the publish
  // step, and `reported` keeps the fallback below from writing a second one.
  if (message) {
    report.ReserveLogLine();
    posted.written = message->PublishUnderFreeNumber([&](bool placed) {
      reported = true;
      report.WriteOutcome(creating, placed ? "Success!" : "Error! :(");
    });
    posted.message = message->path();
  }
  if (!reported) report.WriteLineBoth("Error! :(");  // the folder gave no number
  if (!posted.written) report.NoteNotDone(creating + "Error! :(");
  return posted;
}

void RunChatLogPass(Run& run) {
  RunSettings& s = run.settings;
  report::Reporter& report = run.report;
  platform::FileSystem& fs = run.host.fs;
  SettleAliases(run);

  s.ChatLogIndex = 1;
  s.ChatLogPath = config::ControlValue(run.control, "Chat_Log", s.ChatLogIndex);
  // No value at the first occurrence stops the run; an empty one later just ends the loop below.
  if (s.ChatLogPath.empty()) report.FatalMissingKey("Chat_Log");
  while (!s.ChatLogPath.empty()) {
    s.ChatLogPath = ChatLogPathOf(s, s.ChatLogPath);
    report.WriteBoth("Searching for " + s.ChatLogPath + "... ");
    if (!fs.FileExists(s.ChatLogPath)) {
      report.WriteLineBoth("Not Found!");
    } else {
      report.WriteLineBoth("OK!");
      report.WriteLineScreen("Reading " + s.ChatLogPath + ":");
      TranscriptStore transcripts(fs);
      std::vector<ScannedChat> chats;
      {
        std::unique_ptr<platform::InputFile> file = platform::OpenForReading(fs, s.ChatLogPath);
        platform::DosTextReader reader(*file, s.ChatLogPath.str());
        // Kept chats are collected during the scan and posted once the log is closed, so a failed
        // read or close ends the run before a message from this log is written. The store is
        // declared outside this block because posting still reads the transcripts from it.
        ChatLogScan(RulesOf(s), reader, transcripts).ScanDay(s.DateText, [&chats](const ScannedChat& chat) {
          if (chat.verdict == ChatVerdict::kPosted) chats.push_back(chat);
        });
        platform::CheckIo(file->Close(), "closing", s.ChatLogPath.view());
      }
      for (const ScannedChat& chat : chats) PostScannedChat(run, chat, transcripts, 0);
    }
    ++s.ChatLogIndex;  // 8 bits: past 255 no occurrence can match
    s.ChatLogPath = config::ControlValue(run.control, "Chat_Log", s.ChatLogIndex);
  }
}

}  // namespace wfy::run
