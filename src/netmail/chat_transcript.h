// Posting one chat as a private netmail message to the sysop.
#ifndef WFY_NETMAIL_CHAT_TRANSCRIPT_H_
#define WFY_NETMAIL_CHAT_TRANSCRIPT_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include "netmail/message_number.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "text/short_text.h"

namespace wfy::netmail {

/// Creates the next message in `inbound_dir` from the partner (at
/// `partner_address`) to the sysop (at `own_aka`), subject "T-Mail Chat",
/// private, and writes as its body an empty line, the source's lines up to the
/// first one that begins with "---" (which is left unread, for the caller to
/// examine), an empty line and the tear line. Lines longer than 255 characters
/// go over several body lines; a NUL byte in a line or in the partner's name
/// is written as "?" (the address is only read for its numbers).
/// The header's day and time are the chat's (`date_text`, `chat_time`), its
/// year is `year`. Returns 0 when posted; 1 when the
/// folder yields no number, in which case the source is not read, or when no
/// number is left by the time the message is put in place (other writers took
/// them meanwhile). `report`, when given, is called as MessageText::Close
/// calls it, once the message is written.
std::uint8_t PostChatTranscript(platform::FileSystem& fs, int year, const ShortText& partner_name,
                                const ShortText& partner_address, const ShortText& sysop_name,
                                const ShortText& own_aka, const ShortText& inbound_dir,
                                const ShortText& date_text, const ShortText& chat_time,
                                platform::DosTextReader& transcript_source,
                                MessageNumbers* numbers = nullptr,
                                const std::function<void(bool placed)>& report = {});

}  // namespace wfy::netmail

#endif  // WFY_NETMAIL_CHAT_TRANSCRIPT_H_
