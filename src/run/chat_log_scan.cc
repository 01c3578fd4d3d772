#include "run/chat_log_scan.h"

#include "clock/chat_years.h"

namespace wfy::run {
namespace {

constexpr const char* kSeparator = "---";
// Where a header holds its date: "--- dd/mm hh:mm ...".
constexpr platform::LineField kHeaderDate = {4, 5};
// A chat whose lines grow past this is handed over before the chat ends,
// so that one huge chat does not fill the memory.
constexpr std::size_t kMostHeldChat = 1024 * 1024;
constexpr std::string_view kTranscriptEnd = "---\r\n";

// The header test on a line's first 255 bytes, as a ShortText holds them.
bool IsHeaderText(std::string_view head, std::string_view ignore_suffix) {
  return head.starts_with(kSeparator) && !head.ends_with(ignore_suffix);
}

// The field's bytes of a line, cut where the line ends (as ShortText::Sub).
std::string_view FieldOf(std::string_view line, platform::LineField field) {
  return field.at >= line.size() ? std::string_view() : line.substr(field.at, field.length);
}

}  // namespace

bool IsChatHeader(const ShortText& line, const ShortText& ignore_suffix) {
  return IsHeaderText(line.view(), ignore_suffix.view());
}

void ExtractChatPartner(const ShortText& line, const ShortText& marker, ShortText& name, ShortText& address) {
  name.Clear();
  address.Clear();
  std::size_t at = marker.empty() ? std::string::npos : line.Find(marker.view());
  if (at == std::string::npos) return;
  const ShortText rest = line.Sub(at + marker.size() + 1);
  const std::size_t last_blank = rest.view().rfind(' ');
  if (last_blank == std::string_view::npos) {
    address = rest;
    return;
  }
  name = rest.Sub(0, last_blank);
  address = rest.Sub(last_blank + 1);
  if (name.EndsWith(",")) name.PopBack();
}

ChatLogScan::ChatLogScan(const ChatRules& rules, platform::DosTextReader& log, TranscriptStore& transcripts)
    : rules_(rules), log_(log), transcripts_(transcripts) {}

void ChatLogScan::ReadLine() {
  if (!log_.ReadWholeLine(&line_)) line_ = {};
  if (fingerprinting_) {
    fingerprint_.Add(line_);
    fingerprint_.EndLine();
  }
}

void ChatLogScan::ScanDay(const ShortText& date, const std::function<void(const ScannedChat&)>& chat) {
  // Only separator lines of the day can be its headers; the others, nearly
  // every line of a long log, are judged in place by their date and never
  // copied.
  while (log_.SkipToLineStartingWith(kSeparator, kHeaderDate, date.view())) {
    fingerprinting_ = false;
    ReadLine();
    if (!IsHeaderText(line_.substr(0, ShortText::kMaxLength), rules_.ignore_suffix.view())) continue;
    ScannedChat scanned;
    scanned.header = headers_++;
    JudgeChat(scanned, false, [](const ScannedChat&) { return true; });
    chat(scanned);
  }
}

void ChatLogScan::ScanAll(const YearDays& days, std::vector<std::uint16_t>* header_days,
                          const std::function<bool(const ScannedChat&)>& keep,
                          const std::function<void(const ScannedChat&)>& chat) {
  while (log_.SkipToLineStartingWith(kSeparator)) {
    fingerprinting_ = false;
    ReadLine();
    // Nearly every separator line is of a day outside the window, or ends a
    // chat: it is judged as read, without another copy.
    const std::string_view head = line_.substr(0, ShortText::kMaxLength);
    if (!IsHeaderText(head, rules_.ignore_suffix.view())) continue;
    const int day = clock::LeapYearDay(FieldOf(head, kHeaderDate));
    header_days->push_back(static_cast<std::uint16_t>(day));
    ScannedChat scanned;
    scanned.header = headers_++;
    if (day == 0 || !days.test(static_cast<std::size_t>(day))) continue;
    JudgeChat(scanned, true, keep);
    chat(scanned);
  }
}

// A line beginning with "---" ends whatever chat is being read, and is left
// unread: the search for the next header then examines it like any other,
// so a chat without its end line never swallows the next chat's header.
void ChatLogScan::JudgeChat(ScannedChat& chat, bool fingerprint, const std::function<bool(const ScannedChat&)>& keep) {
  const ShortText head(line_);
  fingerprinting_ = fingerprint;
  fingerprint_ = ChatFingerprint();
  if (fingerprinting_) {
    fingerprint_.Add(line_);
    fingerprint_.EndLine();
  }
  chat_lines_.clear();
  chat_spilled_ = false;
  chat.date = head.Sub(kHeaderDate.at, kHeaderDate.length);
  chat.time = head.Sub(10, 5);
  ExtractChatPartner(head, rules_.partner_marker, chat.partner_name, chat.partner_address);
  if (log_.AtEnd()) {
    chat.verdict = ChatVerdict::kJustBegun;
    return;
  }
  // Whatever ends a chat that is not posted, it is not looked at any further.
  auto not_posted = [&](ChatVerdict verdict, bool at_separator) {
    chat.verdict = verdict;
    chat.ended = at_separator || log_.SkipToLineStartingWith(kSeparator);
  };
  if (chat.partner_name == rules_.sysop_name) return not_posted(ChatVerdict::kSysOpsOwn, false);
  if (log_.NextBytesAre(kSeparator)) return not_posted(ChatVerdict::kEmpty, true);
  ReadLine();
  // Whether the line's first 255 bytes begin with "[" and the name, cut to 255.
  const std::string_view first = std::string_view(line_).substr(0, ShortText::kMaxLength);
  chat.buffered = first.starts_with('[') &&
                  first.substr(1).starts_with(chat.partner_name.view().substr(0, ShortText::kMaxLength - 1));
  bool at_separator = false;
  if (chat.buffered) {
    // The partner's block, up to the next line that begins with "[" or
    // "---", whole lines however long. Ended by a "---" line or by the log's
    // end, it was never answered.
    while (!log_.AtEnd() && !log_.NextBytesAre(kSeparator)) {
      if (log_.NextBytesAre("[")) {
        ReadLine();
        if (!Qualifies(kSeparator, &at_separator)) return not_posted(ChatVerdict::kAnswered, at_separator);
        break;
      }
      ReadLine();
      AddToTranscript(line_);
    }
  } else {
    if (!Qualifies("[", &at_separator)) {
      return not_posted(at_separator ? ChatVerdict::kNotesOnly : ChatVerdict::kSysOpFirst, at_separator);
    }
    // The message holds the lines after the bracket line that qualified.
    while (!log_.AtEnd() && !log_.NextBytesAre(kSeparator)) {
      ReadLine();
      AddToTranscript(line_);
    }
  }
  chat.verdict = ChatVerdict::kPosted;
  chat.ended = !log_.AtEnd();
  if (fingerprinting_) chat.fingerprint = fingerprint_.Value();
  if (!keep(chat)) {
    chat_lines_.clear();  // what was written of a huge chat stays unused
    return;
  }
  if (!chat_spilled_) chat_at_ = transcripts_.size();
  chat_lines_ += kTranscriptEnd;
  transcripts_.Append(chat_lines_);
  chat_lines_.clear();
  chat.transcript_at = chat_at_;
}

bool ChatLogScan::Qualifies(const char* end_marker, bool* at_separator) {
  *at_separator = false;
  for (;;) {
    if (log_.AtEnd()) return true;
    if (log_.NextBytesAre(kSeparator)) {
      *at_separator = true;
      return std::string_view(end_marker) == kSeparator;
    }
    ReadLine();
    if (line_.empty() || line_.starts_with(" *")) continue;
    return line_.starts_with(end_marker);
  }
}

void ChatLogScan::AddToTranscript(std::string_view line) {
  chat_lines_ += line;
  chat_lines_ += platform::kLineEnd;
  if (chat_lines_.size() < kMostHeldChat) return;
  if (!chat_spilled_) chat_at_ = transcripts_.size();
  chat_spilled_ = true;
  transcripts_.Append(chat_lines_);
  chat_lines_.clear();
}

}  // namespace wfy::run
