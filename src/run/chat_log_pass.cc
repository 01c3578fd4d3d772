// The chat log pass: the chosen day's chats become netmail for the sysop.
#include "run/chat_log_pass.h"

#include <optional>
#include <tuple>

#include "config/address_alias.h"
#include "config/control_file.h"
#include "config/node_address.h"
#include "netmail/chat_transcript.h"
#include "text/path_text.h"
#include "platform/dos_text.h"
#include "platform/io_failure.h"
#include "run/passes.h"

namespace wfy::run {
namespace {

constexpr const char* kSeparator = "---";
// Where a header holds its date: "--- dd/mm hh:mm ...".
constexpr platform::LineField kHeaderDate = {4, 5};
constexpr const char* kBar = "\xB3";  // code page 866 vertical bar
// The temporary transcript is private and has no name; I/O stop lines call
// it by the name it had on DOS.
constexpr const char* kTempTranscript = "$$$.$$$";

ShortText InControlDir(const RunSettings& settings, const ShortText& path) {
  return text::HasPathSeparator(path) ? path : settings.ControlDir + path;
}

class ChatLogScan {
 public:
  ChatLogScan(Run& run, platform::DosTextReader& log) : run_(run), s_(run.settings), log_(log) {}

  // A line beginning with "---" ends whatever chat is being read, and is left
  // unread: the search for the next header then examines it like any other,
  // so a chat without its end line never swallows the next chat's header.
  void Scan() {
    for (;;) {
      // Only separator lines of the chosen day can be its headers; the
      // others, nearly every line of a long log, are judged in place by
      // their date and never copied.
      if (!log_.SkipToLineStartingWith(kSeparator, kHeaderDate, s_.DateText.view())) return;
      log_.ReadLine(current_);
      if (!IsChatHeader(current_, s_.IgnoreSuffix)) continue;
      if (log_.AtEnd()) return;  // a header on the log's last line is not handled
      ShortText name, address;
      ExtractChatPartner(current_, s_.PartnerMarker, name, address);
      if (!s_.AliasPath.empty()) config::ResolveAlias(run_.host.fs, s_.AliasPath, address);
      if (name == s_.SysOpName) continue;
      ShortText chat_time = current_.Sub(10, 5);
      if (log_.NextBytesAre(kSeparator)) continue;  // nobody typed: an empty chat
      log_.ReadLine(current_);
      // Dropped with the chat: whatever ends it, nothing is left behind.
      std::unique_ptr<platform::ScratchFile> temp;
      bool buffered = current_.StartsWith(("[" + name).view());
      bool qualifies;
      if (buffered) {
        temp = BufferPartnerBlock(&qualifies);
      } else {
        qualifies = Qualifies("[");
      }
      if (!qualifies) continue;
      Post(name, address, chat_time, temp.get());
      if (temp) platform::CheckIo(temp->Close(), "closing", kTempTranscript);
    }
  }

 private:
  // Copies the partner's block, up to the next line that begins with "[" or
  // "---", to a new temporary transcript, whole lines however long, and ends
  // it with a separator line. `qualifies` is the content test's verdict: a
  // block ended by a "---" line or by the log's end was never answered.
  std::unique_ptr<platform::ScratchFile> BufferPartnerBlock(bool* qualifies) {
    std::unique_ptr<platform::ScratchFile> file;
    platform::CheckIo(run_.host.fs.CreateScratch(&file), "creating", kTempTranscript);
    *qualifies = true;
    while (!log_.AtEnd() && !log_.NextBytesAre(kSeparator)) {
      if (log_.NextBytesAre("[")) {
        log_.ReadLine(current_);
        *qualifies = Qualifies(kSeparator);
        break;
      }
      line_.clear();
      for (bool line_done = false; !line_done;) line_ += log_.ReadPiece(&line_done).view();
      line_ += platform::kLineEnd;
      WriteTemp(*file, line_);
    }
    WriteTemp(*file, std::string(kSeparator) + std::string(platform::kLineEnd));
    return file;
  }

  static void WriteTemp(platform::ScratchFile& file, std::string_view bytes) {
    platform::CheckIo(file.Write(bytes), "writing", kTempTranscript);
  }

  // The content test: the first line that is neither empty nor a note line
  // must begin with `end_marker`; reaching the log's end also qualifies. A
  // "---" line decides without being read.
  bool Qualifies(const char* end_marker) {
    for (;;) {
      if (log_.AtEnd()) return true;
      if (log_.NextBytesAre(kSeparator)) return std::string_view(end_marker) == kSeparator;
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
    const std::string creating = std::string("  ") + kBar + "Creating MSG [" + address.str() + " -=> " +
                                 own_aka.str() + "]... ";
    report.WriteBoth(creating);
    // A direct chat's transcript is read on from the chat log itself.
    std::optional<platform::DosTextReader> temp_source;
    platform::DosTextReader* source = &log_;
    if (temp) {
      platform::CheckIo(temp->Seek(0), "reading", kTempTranscript);
      source = &temp_source.emplace(*temp, kTempTranscript);
    }
    const int year = s_.MessageYear != 0 ? s_.MessageYear : run_.host.clock.Now().year;
    // Reported as soon as it is in place, before anything may end the run.
    bool reported = false;
    const netmail::ChatPost chat{.partner_name = name,
                                 .partner_address = address,
                                 .sysop_name = s_.SysOpName,
                                 .own_aka = own_aka,
                                 .date_text = s_.DateText,
                                 .chat_time = chat_time,
                                 .year = year};
    std::uint8_t result = netmail::PostChatTranscript(
        run_.host.fs, run_.numbers, s_.InboundDir, chat, *source, [&](bool placed) {
          reported = true;
          report.WriteLineLogFirst(placed ? "Success!" : "Error! :(");
        });
    if (!reported) report.WriteLineBoth("Error! :(");  // the folder gave no number
    if (result != 0) report.NoteMessageNotWritten(creating + "Error! :(");
  }

  Run& run_;
  RunSettings& s_;
  platform::DosTextReader& log_;
  ShortText current_;
  std::string line_;  // a line of the partner's block, whole
};

// Settles AliasPath: empty when aliases are not used.
void SettleAliases(Run& run) {
  RunSettings& s = run.settings;
  report::Reporter& report = run.report;
  s.AliasPath = config::ControlValue(run.control, "AddressAliases", 1);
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
  s.ChatLogPath = config::ControlValue(run.control, "Chat_Log", s.ChatLogIndex);
  if (s.ChatLogPath.empty()) report.FatalMissingKey("Chat_Log");
  while (!s.ChatLogPath.empty()) {
    s.ChatLogPath = InControlDir(s, s.ChatLogPath);
    report.WriteBoth("Searching for " + s.ChatLogPath + "... ");
    if (!fs.FileExists(s.ChatLogPath)) {
      report.WriteLineBoth("Not Found!");
      s.ChatLogMissing = true;
    } else {
      report.WriteLineBoth("OK!");
      report.WriteLineScreen("Reading " + s.ChatLogPath + ":");
      std::unique_ptr<platform::InputFile> file = platform::OpenForReading(fs, s.ChatLogPath);
      platform::DosTextReader reader(*file, s.ChatLogPath.str());
      ChatLogScan(run, reader).Scan();
      platform::CheckIo(file->Close(), "closing", s.ChatLogPath.view());
    }
    ++s.ChatLogIndex;  // 8 bits: past 255 no occurrence can match
    s.ChatLogPath = config::ControlValue(run.control, "Chat_Log", s.ChatLogIndex);
  }
}

}  // namespace wfy::run
