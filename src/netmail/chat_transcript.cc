#include "netmail/chat_transcript.h"

#include <memory>

#include "netmail/netmail_writer.h"
#include "text/product.h"

namespace wfy::netmail {
namespace {

constexpr std::uint16_t kPrivate = 1;

// Stored messages end a text at its first NUL, so a NUL from the chat log
// would hide the rest of the text from every reader.
ShortText NulsShown(ShortText text) {
  for (std::size_t at = text.Find('\0'); at != std::string::npos; at = text.Find('\0')) text.Replace(at, '?');
  return text;
}

}  // namespace

std::unique_ptr<MessageText> WriteChatMessage(platform::FileSystem& fs, MessageNumbers& numbers,
                                              const ShortText& inbound_dir, const ChatPost& chat,
                                              platform::DosTextReader& transcript_source, bool keep_copy) {
  Envelope envelope{.from_name = NulsShown(chat.partner_name),
                    .from_address = chat.partner_address,
                    .to_name = chat.sysop_name,
                    .to_address = chat.own_aka,
                    .subject = "T-Mail Chat",
                    .date_text = chat.date_text,
                    .time_text = chat.chat_time,
                    .year = chat.year,
                    .attribute = kPrivate};
  std::unique_ptr<MessageText> message = CreateNetmail(fs, numbers, inbound_dir, envelope, keep_copy);
  if (!message) return nullptr;

  message->WriteLine("");
  // A line longer than 255 characters goes over several body lines; only a
  // "---" at the start of a line ends the copy.
  bool line_start = true;
  while (!transcript_source.AtEnd()) {
    if (line_start && transcript_source.NextBytesAre("---")) break;
    ShortText piece = transcript_source.ReadPiece(&line_start);
    message->WriteLine(NulsShown(std::move(piece)).view());
  }
  message->WriteLine("");
  message->WriteLine(text::kTearLine);
  return message;
}

std::uint8_t PostChatTranscript(platform::FileSystem& fs, MessageNumbers& numbers, const ShortText& inbound_dir,
                                const ChatPost& chat, platform::DosTextReader& transcript_source,
                                const std::function<void(bool placed)>& report) {
  std::unique_ptr<MessageText> message = WriteChatMessage(fs, numbers, inbound_dir, chat, transcript_source);
  if (!message) return 1;
  return message->PublishUnderFreeNumber(report) ? 0 : 1;
}

}  // namespace wfy::netmail
