#include "netmail/chat_transcript.h"

#include <memory>

#include "netmail/netmail_writer.h"
#include "platform/product.h"

namespace wfy::netmail {
namespace {

constexpr std::uint16_t kPrivate = 1;

}  // namespace

std::uint8_t PostChatTranscript(platform::FileSystem& fs, platform::Clock& clock, const ShortText& partner_name,
                                const ShortText& partner_address, const ShortText& sysop_name,
                                const ShortText& own_aka, const ShortText& inbound_dir,
                                const ShortText& date_text, const ShortText& chat_time,
                                platform::DosTextReader& transcript_source, MessageNumbers* numbers,
                                const std::function<void(bool placed)>& report) {
  Envelope envelope{.from_name = partner_name,
                    .from_address = partner_address,
                    .to_name = sysop_name,
                    .to_address = own_aka,
                    .subject = "T-Mail Chat",
                    .date_text = date_text,
                    .time_text = chat_time,
                    .year = clock.Now().year,
                    .attribute = kPrivate};
  std::unique_ptr<MessageText> message = CreateNetmail(fs, inbound_dir, envelope, numbers);
  if (!message) return 1;

  message->WriteLine("");
  // A piece is at most 255 characters; the rest of a longer line is the next
  // piece, so a "---" there ends the copy just as at the start of a line.
  while (!transcript_source.AtEnd()) {
    ShortText piece = transcript_source.ReadPiece();
    if (piece.StartsWith("---")) break;
    message->WriteLine(piece.view());
  }
  message->WriteLine("");
  message->WriteLine(kTearLine);
  return message->Close(report) ? 0 : 1;
}

}  // namespace wfy::netmail
