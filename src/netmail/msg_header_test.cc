/*
 * Checks the header encoder byte by byte, and the bounded copy beneath it. The encoder tests
 * compare its output with texts padded to their field widths, once with short texts and distinct
 * numbers, once with texts too long for their fields. The copy test runs a table of texts and
 * limits over a small field.
 */
#include "netmail/msg_header.h"
#include "support/padded.h"

#include <gtest/gtest.h>

#include <string>

namespace wfy::netmail {
namespace {

using support::Padded;

TEST(EncodeMsgHeader, EveryFieldAtItsOffsetLowByteFirst) {
  MsgHeader header;
  header.from_user_name = "From";
  header.to_user_name = "To";
  header.subject = "Subj";
  header.date_time = "05 Nov 03  14:22:07";
  // The words count up through the bytes 01 to 1A, so two fields swapped, or one stored high byte
  // first, change the result.
  header.times_read = 0x0102;
  header.dest_node = 0x0304;
  header.orig_node = 0x0506;
  header.cost = 0x0708;
  header.orig_net = 0x090A;
  header.dest_net = 0x0B0C;
  header.dest_zone = 0x0D0E;
  header.orig_zone = 0x0F10;
  header.dest_point = 0x1112;
  header.orig_point = 0x1314;
  header.reply_to = 0x1516;
  header.attribute = 0x1718;
  header.next_reply = 0x191A;

  // The adjacent literals join into one C string before they are appended, which works because
  // none of the 26 bytes is zero.
  const std::string expected = Padded("From", 36)                  // 0 fromUserName
                               + Padded("To", 36)                  // 36 toUserName
                               + Padded("Subj", 72)                // 72 subject
                               + Padded("05 Nov 03  14:22:07", 20)  // 144 dateTime
                               + "\x02\x01"                        // 164 timesRead
                                 "\x04\x03"                        // 166 destNode
                                 "\x06\x05"                        // 168 origNode
                                 "\x08\x07"                        // 170 cost
                                 "\x0A\x09"                        // 172 origNet
                                 "\x0C\x0B"                        // 174 destNet
                                 "\x0E\x0D"                        // 176 destZone
                                 "\x10\x0F"                        // 178 origZone
                                 "\x12\x11"                        // 180 destPoint
                                 "\x14\x13"                        // 182 origPoint
                                 "\x16\x15"                        // 184 replyTo
                                 "\x18\x17"                        // 186 attribute
                                 "\x1A\x19";                       // 188 nextReply
  // A miscounted expectation stops the test here, before the long comparison.
  ASSERT_EQ(kMsgHeaderSize, expected.size());
  EXPECT_EQ(expected, EncodeMsgHeader(header));
}

TEST(EncodeMsgHeader, TextsKeepTheirTerminatingZero) {
  MsgHeader header;
  // Each length is above its field's limit, so every text has to be cut.
  header.from_user_name = std::string(50, 'F');
  header.to_user_name = std::string(40, 'T');
  header.subject = std::string(80, 'S');
  header.date_time = std::string(25, 'D');
  std::string bytes = EncodeMsgHeader(header);
  EXPECT_EQ(Padded(std::string(35, 'F'), 36), bytes.substr(0, 36));
  EXPECT_EQ(Padded(std::string(35, 'T'), 36), bytes.substr(36, 36));
  EXPECT_EQ(Padded(std::string(71, 'S'), 72), bytes.substr(72, 72));
  EXPECT_EQ(Padded(std::string(19, 'D'), 20), bytes.substr(144, 20));
  // The numbers kept their default 0; a date running past its 20 bytes would show up here as 'D'.
  EXPECT_EQ(std::string(26, '\0'), bytes.substr(164));
}

TEST(CopyToField, CopiesUpToTheLimitAndLeavesTheRest) {
  const struct {
    const char* name;
    const char* text;
    std::size_t limit;
    const char* field_after;
  } kCases[] = {
      {"short text", "ab", 5, "abxxxxx"},
      {"cut at the limit", "abcdefgh", 5, "abcdexx"},
      {"empty text", "", 5, "xxxxxxx"},
      {"limit beyond the field", "abcdefghij", 20, "abcdefg"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Filled with 'x' instead of zeros, so that bytes the copy should leave alone can be told from
    // bytes it cleared.
    std::string field(7, 'x');
    CopyToField(c.text, field, c.limit);
    EXPECT_EQ(c.field_after, field);
  }
}

}  // namespace
}  // namespace wfy::netmail
