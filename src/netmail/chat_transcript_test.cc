/*
 * Checks how a chat transcript becomes a stored netmail message, on a fake file system. Post puts
 * the source into chat.txt, opens it, wraps it in a line reader and hands it to
 * PostChatTranscript. The tests then look at the header bytes and text of the stored file, and
 * some read on from the same reader to see how much of the source was used. The file system,
 * number memory and reader outlive a single post, so a test that posts again first clears what
 * would carry over.
 */
#include "netmail/chat_transcript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "netmail/msg_header.h"
#include "platform/io_failure.h"
#include "support/fake_host.h"
#include "support/padded.h"

namespace wfy::netmail {
namespace {

using support::Padded;

using support::FakeFileSystem;

constexpr const char* kInbound = "C:\\FIDO\\NETMAIL\\";
// An empty folder without lastread starts counting at 0, so its first message gets number 1.
constexpr const char* kMessage = "C:\\FIDO\\NETMAIL\\1.msg";
constexpr const char* kKludges = "\x01INTL 2:461/1 2:461/77\r\n\x01PID: Wordferry v6.0\r\n";

class ChatTranscriptTest : public ::testing::Test {
 protected:
  ChatTranscriptTest() { fs_.AddFolder(kInbound); }

  /// Posts a chat from `partner` read from a source file holding `source`
  /// and returns the status.
  std::uint8_t Post(const std::string& source, const char* inbound = kInbound,
                    const ShortText& partner = "Sergey Partner") {
    fs_.AddFile("chat.txt", source);
    input_ = platform::OpenForReading(fs_, "chat.txt");
    reader_ = std::make_unique<platform::DosTextReader>(*input_, "chat.txt");
    return PostChatTranscript(fs_, numbers_, inbound, Chat(partner), *reader_);
  }

  /// A chat on 5 November at 14:22 of `year_`, from `partner_name` at 2:461/77.
  ChatPost Chat(const ShortText& partner_name) const {
    return {.partner_name = partner_name,
            .partner_address = "2:461/77",
            .sysop_name = "Ivan Sysop",
            .own_aka = "2:461/1",
            .date_text = "05/11",
            .chat_time = "14:22:00",
            .year = year_};
  }

  /// The message text after the header and kludge lines.
  std::string Body() {
    std::string bytes = fs_.Contents(kMessage);
    std::string head = bytes.substr(kMsgHeaderSize, std::string(kKludges).size());
    EXPECT_EQ(kKludges, head);
    return bytes.substr(kMsgHeaderSize + head.size());
  }

  FakeFileSystem fs_;
  // Remembers numbers by folder text, not by file system, so a test that replaces fs_ must replace
  // this too.
  MessageNumbers numbers_;
  int year_ = 2003;
  std::unique_ptr<platform::InputFile> input_;
  // Declared after the input_ it reads from, so that it is destroyed first.
  std::unique_ptr<platform::DosTextReader> reader_;
};

TEST_F(ChatTranscriptTest, HeaderFromPartnerToSysop) {
  ASSERT_EQ(0, Post("Hi\r\n"));
  std::string bytes = fs_.Contents(kMessage);
  EXPECT_EQ(Padded("Sergey Partner", 36), bytes.substr(0, 36));
  EXPECT_EQ(Padded("Ivan Sysop", 36), bytes.substr(36, 36));
  EXPECT_EQ(Padded("T-Mail Chat", 72), bytes.substr(72, 72));
  EXPECT_EQ(Padded("05 Nov 03  14:22:00", 20), bytes.substr(144, 20));
  // Five little-endian words: the sysop's node 1, the partner's node 77 (0x4D), a zero, then net
  // 461 (0x01CD) twice. The length is given because the literal holds zero bytes and would
  // otherwise be cut at the first of them.
  EXPECT_EQ(std::string("\x01\x00\x4D\x00\x00\x00\xCD\x01\xCD\x01", 10), bytes.substr(166, 10));
  EXPECT_EQ(std::string("\x01\x00", 2), bytes.substr(186, 2)) << "private";
}

TEST_F(ChatTranscriptTest, DayAndTimeAreTheChatsTheYearIsGiven) {
  year_ = 2026;
  ASSERT_EQ(0, Post("one\r\n"));
  reader_.reset();
  fs_.Remove("chat.txt");
  // The same numbers_ serves both posts, so this one is stored as 2.msg beside the first.
  year_ = 2027;
  ASSERT_EQ(0, Post("two\r\n"));
  EXPECT_EQ(Padded("05 Nov 26  14:22:00", 20), fs_.Contents(kMessage).substr(144, 20));
  EXPECT_EQ(Padded("05 Nov 27  14:22:00", 20), fs_.Contents("C:\\FIDO\\NETMAIL\\2.msg").substr(144, 20));
}

TEST_F(ChatTranscriptTest, BodyIsTheSourceUpToTheSeparator) {
  const std::string a255(255, 'a');
  const std::string b90(90, 'b');
  const std::string tail = "\r\n--- Wordferry v6.0\r\n";
  // A long line is stored in pieces of 255 characters: 600 give 255, 255 and 90, while exactly 255
  // give no empty piece after them. Dashes are a separator only at the start of a real line, so
  // those that open a second piece stay text, and two dashes are not enough.
  const struct {
    const char* name;
    std::string source;
    std::string body;
    // The line the reader gives next after the post. A separator is left there, without a Ctrl-Z
    // that stood before it; an empty text means the source was used up.
    const char* left_in_source;
  } kCases[] = {
      {"lines as they stand", "Hello\r\n * note\r\n\r\n[10:00]\r\n--- end\r\nafter\r\n",
       "\r\nHello\r\n * note\r\n\r\n[10:00]\r\n" + tail, "--- end"},
      {"source at its end", "", "\r\n" + tail, ""},
      {"first line is a separator", "---\r\nnext\r\n", "\r\n" + tail, "---"},
      {"separator however it goes on", "x\r\n----- more\r\ny\r\n", "\r\nx\r\n" + tail, "----- more"},
      {"600 characters", a255 + a255 + b90 + "\r\nB\r\n",
       "\r\n" + a255 + "\r\n" + a255 + "\r\n" + b90 + "\r\nB\r\n" + tail, ""},
      {"exactly 255 characters", a255 + "\r\nB\r\n", "\r\n" + a255 + "\r\nB\r\n" + tail, ""},
      {"dashes at characters 256 to 258 are text", a255 + "---yyy\r\nZ\r\n--\r\n",
       "\r\n" + a255 + "\r\n---yyy\r\nZ\r\n--\r\n" + tail, ""},
      {"dashes after 255 characters and a line end", a255 + "\r\n---\r\n", "\r\n" + a255 + "\r\n" + tail, "---"},
      {"Ctrl-Z end mark ends the source", "A\r\n\x1A\r\n", "\r\nA\r\n" + tail, ""},
      {"Ctrl-Z at a line start is no part of it", "A\r\n\x1A\x1A" "B\r\n", "\r\nA\r\nB\r\n" + tail, ""},
      {"Ctrl-Z inside a line is text", "A\x1A" "B\r\n", "\r\nA\x1A" "B\r\n" + tail, ""},
      {"separator behind Ctrl-Z after a lone LF", "x\n\x1A--- end\nafter", "\r\nx\r\n" + tail, "--- end"},
      {"NUL is written as a question mark", std::string("A\0B\0\r\n", 6), "\r\nA?B?\r\n" + tail, ""},
      {"lone LF ends a line", "A\nB\n\n\rC\r\n", "\r\nA\r\nB\r\n\r\n\r\nC\r\n" + tail, ""},
      {"last line without line end", "A\r\nB", "\r\nA\r\nB\r\n" + tail, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs_ = FakeFileSystem();
    numbers_ = MessageNumbers();
    fs_.AddFolder(kInbound);
    ASSERT_EQ(0, Post(c.source));
    EXPECT_EQ(c.body, Body());
    EXPECT_EQ(ShortText(c.left_in_source), reader_->ReadLine());
  }
}

TEST_F(ChatTranscriptTest, NulInTheSendersNameIsAQuestionMark) {
  // The explicit length 7 keeps the NUL and what follows it in the name.
  ASSERT_EQ(0, Post("Hi\r\n", kInbound, std::string("Ser\0gey", 7)));
  EXPECT_EQ(Padded("Ser?gey", 36), fs_.Contents(kMessage).substr(0, 36));
}

TEST_F(ChatTranscriptTest, NoNumberLeavesTheSourceUnread) {
  // The parent C:\NO does not exist either, so numbering gives 0 and the post reports 1 before it
  // touches the source.
  EXPECT_EQ(1, Post("first\r\n", "C:\\NO\\SUCH"));
  EXPECT_TRUE(fs_.FilesIn(kInbound).empty());
  EXPECT_EQ(ShortText("first"), reader_->ReadLine());
}

TEST_F(ChatTranscriptTest, FailedBodyWriteRemovesTheMessage) {
  fs_.FailWrite(5);  // header, INTL, PID, empty line, then the first transcript line
  try {
    Post("one\r\ntwo\r\n");
    ADD_FAILURE() << "no IoFailure";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kDiskWriteError, failure.code);
    EXPECT_EQ(kMessage, failure.path);
  }
  EXPECT_TRUE(fs_.FilesIn(kInbound).empty());
}

TEST_F(ChatTranscriptTest, FailedSourceReadRemovesTheMessage) {
  // Set before Post adds the file, because the failure is tied to the path.
  fs_.FailRead("chat.txt", platform::DosError::kAccessDenied);
  try {
    Post("one\r\n");
    ADD_FAILURE() << "no IoFailure";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kAccessDenied, failure.code);
    EXPECT_EQ("chat.txt", failure.path);
  }
  EXPECT_TRUE(fs_.FilesIn(kInbound).empty());
}

TEST_F(ChatTranscriptTest, EachChatGetsItsOwnNumber) {
  ASSERT_EQ(0, Post("one\r\n"));
  reader_.reset();
  fs_.Remove("chat.txt");
  ASSERT_EQ(0, Post("two\r\n"));
  EXPECT_EQ((std::vector<std::string>{"1.msg", "2.msg"}), fs_.FilesIn(kInbound));
  EXPECT_NE(std::string::npos, fs_.Contents("C:\\FIDO\\NETMAIL\\2.msg").find("\r\ntwo\r\n"));
}

}  // namespace
}  // namespace wfy::netmail
