// Reading a chat log chat by chat: the posting rule, and what the catch-up
// run needs to know of each chat.
#ifndef WFY_RUN_CHAT_LOG_SCAN_H_
#define WFY_RUN_CHAT_LOG_SCAN_H_

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "run/chat_fingerprint.h"
#include "run/transcript_store.h"
#include "text/short_text.h"

namespace wfy::run {

/// A chat header: a "---" line that does not end with `ignore_suffix` (an
/// empty suffix ends every line, so then nothing is a header).
bool IsChatHeader(const ShortText& line, const ShortText& ignore_suffix);

/// The partner's name and address from a header line: after the first
/// `marker` and the one character behind it, the words up to the last blank
/// are the name (one trailing comma removed), the last word is the address.
void ExtractChatPartner(const ShortText& line, const ShortText& marker, ShortText& name, ShortText& address);

/// What the posting rule says of a chat.
enum class ChatVerdict : std::uint8_t {
  kPosted,      // it is posted
  kSysOpsOwn,   // the sysop chatted with himself
  kEmpty,       // nobody typed: a "---" line follows the header at once
  kNotesOnly,   // a direct chat that holds notes only
  kSysOpFirst,  // a direct chat whose first typed line is no bracket line
  kAnswered,    // a buffered chat that the sysop answered
  kJustBegun,   // its header is the log's last line
};

/// The texts that the rule compares lines with.
struct ChatRules {
  ShortText partner_marker;  // language text 120
  ShortText ignore_suffix;   // language text 126
  ShortText sysop_name;
};

/// One chat as a scan saw it.
struct ScannedChat {
  std::size_t header = 0;  // its header's place among the log's headers, from 0
  ShortText date;          // the header's dd/mm
  ShortText time;          // the header's hh:mm
  ShortText partner_name;
  ShortText partner_address;  // as the header writes it
  bool buffered = false;      // the partner typed first
  ChatVerdict verdict = ChatVerdict::kPosted;
  /// A line beginning with "---" follows the chat: it cannot grow any more.
  bool ended = false;
  /// Of a chat the rule posts, when the scan computes them (ChatFingerprint).
  std::uint64_t fingerprint = 0;
  /// Where its message's lines begin in the transcripts, when kept; they
  /// end with a line "---".
  std::uint64_t transcript_at = 0;
};

/// The days of the year (LeapYearDay, 1 to 366) that a scan judges chats of.
using YearDays = std::bitset<367>;

/// Reads a chat log through once. The lines a posted chat's message holds
/// (a buffered chat's block, or a direct chat's lines after its first
/// bracket line) go to `transcripts`, each chat's ending with a line "---",
/// for posting once the scan is done.
class ChatLogScan {
 public:
  ChatLogScan(const ChatRules& rules, platform::DosTextReader& log, TranscriptStore& transcripts);

  /// The chats whose header's date field is `date` (a dd/mm run): every one
  /// is handed to `chat` as it ends, and a posted one's lines are kept.
  void ScanDay(const ShortText& date, const std::function<void(const ScannedChat&)>& chat);

  /// Every chat header (a catch-up run): `header_days` gets each header's
  /// LeapYearDay, in log order. The chats of the days in `days` are judged
  /// and handed to `chat`; a posted one gets its fingerprint, and its lines
  /// are kept when `keep` says so.
  void ScanAll(const YearDays& days, std::vector<std::uint16_t>* header_days,
               const std::function<bool(const ScannedChat&)>& keep,
               const std::function<void(const ScannedChat&)>& chat);

 private:
  /// Judges the chat whose header was just read.
  void JudgeChat(ScannedChat& chat, bool fingerprint, const std::function<bool(const ScannedChat&)>& keep);
  /// Reads the next line whole into `line_`, adding it to the fingerprint
  /// when one is being made.
  void ReadLine();
  /// The content test: true when the first line that is neither empty nor a
  /// note begins with `end_marker`, or the log ends first. A "---" line
  /// decides without being read; `*at_separator` tells it did.
  bool Qualifies(const char* end_marker, bool* at_separator);
  void AddToTranscript(std::string_view line);

  ChatRules rules_;
  platform::DosTextReader& log_;
  TranscriptStore& transcripts_;
  std::string_view line_;  // valid until the next read from the log
  bool fingerprinting_ = false;
  ChatFingerprint fingerprint_;
  std::string chat_lines_;       // the current chat's transcript lines
  bool chat_spilled_ = false;    // part of them is in the transcripts already
  std::uint64_t chat_at_ = 0;    // where they begin there
  std::size_t headers_ = 0;
};

}  // namespace wfy::run

#endif  // WFY_RUN_CHAT_LOG_SCAN_H_
