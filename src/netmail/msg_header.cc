/*
 * Turns a MsgHeader into the bytes stored at the start of a message file. EncodeMsgHeader appends
 * field after field to a zeroed record, and the writer's position grows by each field's width, so
 * the order of the calls alone sets the offsets. CopyToField pads nothing and leaves the zeros
 * behind a short text as they were.
 */
#include "netmail/msg_header.h"

#include <algorithm>
#include <cassert>

namespace wfy::netmail {
namespace {

/// Fills a zeroed record of fixed size from its start.
class RecordWriter {
 public:
  explicit RecordWriter(std::size_t size) : bytes_(size, '\0') {}

  void PutU16(std::uint16_t value) {
    bytes_.at(position_) = static_cast<char>(value & 0xFF);
    bytes_.at(position_ + 1) = static_cast<char>(value >> 8);
    position_ += 2;
  }

  /// A text field of `width` bytes whose last byte always stays 0.
  void PutFixed(const ShortText& text, std::size_t width) {
    // `width` must be at least 1 and fit in what is left of the record, since subspan does not
    // check.
    CopyToField(text.view(), std::span<char>(bytes_).subspan(position_, width), width - 1);
    position_ += width;
  }

  std::size_t position() const { return position_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace

void CopyToField(std::string_view text, std::span<char> field, std::size_t limit) {
  // The field's own size bounds the copy too: limit 20 on a 7-byte field copies 7.
  std::size_t count = std::min({text.size(), limit, field.size()});
  std::copy_n(text.begin(), count, field.begin());
}

std::string EncodeMsgHeader(const MsgHeader& header) {
  RecordWriter out(kMsgHeaderSize);
  out.PutFixed(header.from_user_name, 36);  // 0
  out.PutFixed(header.to_user_name, 36);    // 36
  out.PutFixed(header.subject, 72);         // 72
  out.PutFixed(header.date_time, 20);       // 144
  out.PutU16(header.times_read);            // 164
  out.PutU16(header.dest_node);             // 166
  out.PutU16(header.orig_node);             // 168
  out.PutU16(header.cost);                  // 170
  out.PutU16(header.orig_net);              // 172
  out.PutU16(header.dest_net);              // 174
  out.PutU16(header.dest_zone);             // 176
  out.PutU16(header.orig_zone);             // 178
  out.PutU16(header.dest_point);            // 180
  out.PutU16(header.orig_point);            // 182
  out.PutU16(header.reply_to);              // 184
  out.PutU16(header.attribute);             // 186
  out.PutU16(header.next_reply);            // 188
  // 36 + 36 + 72 + 20 is 164, and 13 words of 2 bytes bring it to 190.
  assert(out.position() == kMsgHeaderSize);
  return out.bytes();
}

}  // namespace wfy::netmail
