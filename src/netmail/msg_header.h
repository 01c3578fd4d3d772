// The fixed 190-byte header at the start of every stored message file.
#ifndef WFY_NETMAIL_MSG_HEADER_H_
#define WFY_NETMAIL_MSG_HEADER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "text/short_text.h"

namespace wfy::netmail {

inline constexpr std::size_t kMsgHeaderSize = 190;

/// The header's fields in file order. Texts longer than their field's limit
/// (35, 35, 71, 19 characters) are cut; numbers are stored as 16-bit words.
struct MsgHeader {
  ShortText from_user_name;
  ShortText to_user_name;
  ShortText subject;
  ShortText date_time;
  std::uint16_t times_read = 0;
  std::uint16_t dest_node = 0;
  std::uint16_t orig_node = 0;
  std::uint16_t cost = 0;
  std::uint16_t orig_net = 0;
  std::uint16_t dest_net = 0;
  std::uint16_t dest_zone = 0;
  std::uint16_t orig_zone = 0;
  std::uint16_t dest_point = 0;
  std::uint16_t orig_point = 0;
  std::uint16_t reply_to = 0;
  std::uint16_t attribute = 0;
  std::uint16_t next_reply = 0;
};

/// Copies at most `limit` bytes of `text` to the start of `field`; the rest of
/// the field keeps its bytes, so a zeroed field stays terminated.
void CopyToField(std::string_view text, std::span<char> field, std::size_t limit);

/// The header's 190 bytes, each field written little-endian at its offset.
/// Written field by field, never as a struct, so that neither padding nor the
/// host's byte order can reach the file.
std::string EncodeMsgHeader(const MsgHeader& header);

}  // namespace wfy::netmail

#endif  // WFY_NETMAIL_MSG_HEADER_H_
