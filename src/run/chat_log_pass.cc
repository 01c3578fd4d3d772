// The chat log pass: the chosen day's chats become netmail for the sysop.
#include "run/chat_log_pass.h"

#include <optional>
#include <tuple>

#include "config/address_alias.h"
#include "config/control_file.h"
#include "config/node_address.h"
#include "netmail/chat_transcript.h"
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "platform/io_failure.h"
#include "run/passes.h"

namespace wfy::run {
namespace {

constexpr const char* kSeparator = "---";
constexpr const char* kBar = "\xB3";  // code page 866 vertical bar
// The temporary transcript is private and has no name; I/O stop lines call
// it by the name it had on DOS.
constexpr const char* kTempTranscript = "$$$.$$$";

ShortText InControlDir(const RunSettings& settings, const ShortText& path) {
  return platform::HasPathSeparator(path) ? path : settings.ControlDir + path;
}

class ChatLogScan {
 public:
  ChatLogScan(Run& run, platform::DosTextReader& log) : run_(run), s_(run.settings), log_(log) {}

  void Scan() {
    for (;;) {
      if (log_.AtEnd()) return;
      current_.Clear();
      // Only separator lines can be headers; the others are skipped unread.
      while (!IsChatHeader(current_, s_.IgnoreSuffix) && log_.SkipToLineStartingWith(kSeparator)) {
        log_.ReadLine(current_);
      }
      if (log_.AtEnd()) return;  // a header on the log's last line is not handled
      if (current_.Sub(4, 5) != s_.DateText) continue;
      ShortText name, address;
      ExtractChatPartner(current_, s_.PartnerMarker, name, address);
      if (!s_.AliasPath.empty()) config::ResolveAlias(run_.host.fs, s_.AliasPath, address);
      if (name == s_.SysOpName) continue;
      ShortText chat_time = current_.Sub(10, 5);
      log_.ReadLine(current_);
      // Dropped with the chat: whatever ends it, nothing is left behind.
      std::unique_ptr<platform::ScratchFile> temp;
      bool buffered = current_.StartsWith(("[" + name).view());
      if (buffered) temp = BufferPartnerBlock();
      if (!Qualifies(buffered ? kSeparator : "[")) continue;
      Post(name, address, chat_time, temp.get());
      if (temp) platform::CheckIo(temp->Close(), "closing", kTempTranscript);
    }
  }

 private:
  // Copies the partner's block, up to the next bracket line, to a new
  // temporary transcript and ends it with a separator line.
  std::unique_ptr<platform::ScratchFile> BufferPartnerBlock() {
    std::unique_ptr<platform::ScratchFile> file;
    platform::CheckIo(run_.host.fs.CreateScratch(&file), "creating", kTempTranscript);
    while (!log_.AtEnd()) {
      log_.ReadLine(current_);
      if (current_.StartsWith("[")) break;
      WriteTempLine(*file, current_);
    }
    WriteTempLine(*file, kSeparator);
    return file;
  }

  static void WriteTempLine(platform::ScratchFile& file, const ShortText& line) {
    std::string bytes = line.str();
    bytes += platform::kLineEnd;
    platform::CheckIo(file.Write(bytes), "writing", kTempTranscript);
  }

  // The content test: the first line that is neither empty nor a note line
  // must begin with `end_marker`; reaching the log's end also qualifies.
  bool Qualifies(const char* end_marker) {
    for (;;) {
      if (log_.AtEnd()) return true;
      log_.ReadLine(current_);
      if (current_.empty() || current_.StartsWith(" *")) continue;
      return current_.StartsWith(end_marker);
    }
  }

  // Posts the chat; a buffered chat's transcript is read back from `temp`.
  void Post(const ShortText& name, ShortText address, ShortText chat_time, platform::ScratchFile* temp) {
    report::Reporter& report = run_.report;
    report.SetTextColor(report::kDarkGray);
    report.WriteLineScreen("  Got it!");
    report.WriteScreen(ShortText("  ") + kBar + "Searching for matching AKA... ");
    config::AkaChoice choice = config::ChooseOwnAka(s_.Addresses, address);
    ShortText own_aka = choice.address;
    chat_time += ":00";
    switch (choice.level) {
      case config::kZoneNetMatch: report.WriteLineScreen("Found!"); break;
      case config::kZoneMatch: report.WriteLineScreen("Found! Zone match only."); break;
      default: report.WriteLineScreen("Failed! Using default."); break;
    }
    config::StripDomain(address);
    config::StripDomain(own_aka);
    report.WriteBoth(ShortText("  ") + kBar + "Creating MSG [" + address + " -=> " + own_aka + "]... ");
    // A direct chat's transcript is read on from the chat log itself.
    std::optional<platform::DosTextReader> temp_source;
    platform::DosTextReader* source = &log_;
    if (temp) {
      platform::CheckIo(temp->Rewind(), "reading", kTempTranscript);
      source = &temp_source.emplace(*temp, kTempTranscript);
    }
    // Reported as soon as it is in place, before anything may end the run.
    bool reported = false;
    netmail::PostChatTranscript(run_.host.fs, run_.host.clock, name, address, s_.SysOpName, own_aka, s_.InboundDir,
                                s_.DateText, chat_time, *source, &run_.numbers, [&](bool placed) {
                                  reported = true;
                                  report.WriteLineLogFirst(placed ? "Success!" : "Error! :(");
                                });
    if (!reported) report.WriteLineBoth("Error! :(");  // the folder gave no number
  }

  Run& run_;
  RunSettings& s_;
  platform::DosTextReader& log_;
  ShortText current_;
};

// Settles AliasPath: empty when aliases are not used.
void SettleAliases(Run& run) {
  RunSettings& s = run.settings;
  report::Reporter& report = run.report;
  s.AliasPath = config::ReadControlValue(run.host.fs, s.ControlPath, "AddressAliases", 1);
  report.SetTextColor(report::kLightBlue);
  if (s.AliasPath.empty()) {
    report.WriteLineBoth("AddressAliases variable not defined! Address aliases not used!");
    return;
  }
  s.AliasPath = InControlDir(s, s.AliasPath);
  if (!run.host.fs.FileExists(s.AliasPath)) {
    report.WriteLineBoth("Address aliases file not found! Address aliases not used!");
    s.AliasPath.Clear();
    return;
  }
  report.WriteLineScreen("  AddressAliases: " + s.AliasPath);
}

}  // namespace

bool IsChatHeader(const ShortText& line, const ShortText& ignore_suffix) {
  return line.StartsWith(kSeparator) && !line.EndsWith(ignore_suffix.view());
}

void ExtractChatPartner(const ShortText& line, const ShortText& marker, ShortText& name, ShortText& address) {
  name.Clear();
  address.Clear();
  std::size_t at = marker.empty() ? std::string::npos : line.Find(marker.view());
  if (at == std::string::npos) return;
  ShortText rest = line.Sub(at + marker.size() + 1);
  for (std::size_t blank = rest.Find(' '); blank != std::string::npos; blank = rest.Find(' ')) {
    name += rest.Sub(0, blank + 1);
    rest.Erase(0, blank + 1);
  }
  address = rest;
  if (!name.empty()) name.PopBack();
  if (name.EndsWith(",")) name.PopBack();
}

void RunChatLogPass(Run& run) {
  RunSettings& s = run.settings;
  report::Reporter& report = run.report;
  platform::FileSystem& fs = run.host.fs;
  SettleAliases(run);

  s.ChatLogIndex = 1;
  s.ChatLogPath = config::ReadControlValue(fs, s.ControlPath, "Chat_Log", s.ChatLogIndex);
  if (s.ChatLogPath.empty()) report.FatalMissingKey("Chat_Log");
  while (!s.ChatLogPath.empty()) {
    s.ChatLogPath = InControlDir(s, s.ChatLogPath);
    report.WriteBoth("Searching for " + s.ChatLogPath + "... ");
    if (!fs.FileExists(s.ChatLogPath)) {
      report.WriteLineBoth("Not Found!");
    } else {
      report.WriteLineBoth("OK!");
      report.WriteLineScreen("Reading " + s.ChatLogPath + ":");
      std::unique_ptr<platform::InputFile> file = platform::OpenForReading(fs, s.ChatLogPath);
      platform::DosTextReader reader(*file, s.ChatLogPath.str());
      ChatLogScan(run, reader).Scan();
      platform::CheckIo(file->Close(), "closing", s.ChatLogPath.view());
    }
    ++s.ChatLogIndex;  // 8 bits: past 255 no occurrence can match
    s.ChatLogPath = config::ReadControlValue(fs, s.ControlPath, "Chat_Log", s.ChatLogIndex);
  }
}

}  // namespace wfy::run
