// Posting one chat as a private netmail message to the sysop.
#ifndef WFY_NETMAIL_CHAT_TRANSCRIPT_H_
#define WFY_NETMAIL_CHAT_TRANSCRIPT_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include "netmail/message_number.h"
#include "netmail/netmail_writer.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "text/short_text.h"

namespace wfy::netmail {

/// Who chatted with whom, and when: what the message's header says.
struct ChatPost {
  ShortText partner_name;
  ShortText partner_address;  // read only for its numbers
  ShortText sysop_name;
  ShortText own_aka;  // the sysop's address the message goes to
  ShortText date_text;  // the chat's day, dd/mm
  ShortText chat_time;  // hh:mm:ss
  int year = 0;  // the header's year
};

/// Creates the next message in `inbound_dir`, numbered through the run's
/// `numbers`, from the partner to the sysop, subject "T-Mail Chat", private,
/// and writes as its body an empty line, the source's lines up to the first
/// one that begins with "---" (which is left unread, for the caller to
/// examine), an empty line and the tear line. Lines longer than 255
/// characters go over several body lines; a NUL byte in a line or in the
/// partner's name is written as "?". Returns 0 when posted; 1 when the
/// folder yields no number, in which case the source is not read, or when no
/// number is left by the time the message is put in place (other writers took
/// them meanwhile). `report`, when given, is called as
/// MessageText::PublishUnderFreeNumber calls it, once the message is written.
std::uint8_t PostChatTranscript(platform::FileSystem& fs, MessageNumbers& numbers, const ShortText& inbound_dir,
                                const ChatPost& chat, platform::DosTextReader& transcript_source,
                                const std::function<void(bool placed)>& report = {});

/// The message PostChatTranscript writes, written aside and not yet put in
/// place (MessageText::PublishUnderFreeNumber does that); null when the
/// folder yields no number. With `keep_copy` the message keeps its bytes.
std::unique_ptr<MessageText> WriteChatMessage(platform::FileSystem& fs, MessageNumbers& numbers,
                                              const ShortText& inbound_dir, const ChatPost& chat,
                                              platform::DosTextReader& transcript_source, bool keep_copy = false);

}  // namespace wfy::netmail

#endif  // WFY_NETMAIL_CHAT_TRANSCRIPT_H_
