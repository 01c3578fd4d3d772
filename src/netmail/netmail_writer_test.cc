/*
 * Drives message creation, publishing and date formatting against a fake file system, and checks
 * the stored bytes, the names given and what remains after a failure. The fixture supplies a
 * folder and a memory of numbers; its Create returns a message still open, which the test then
 * publishes or drops. Faults such as a name taken, a failing write or a signal are armed on the
 * fake before the step they are meant to hit. Table tests replace both the file system and the
 * numbers for each case, so that nothing remembered carries over.
 */
#include "netmail/netmail_writer.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "netmail/msg_header.h"
#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "support/fake_host.h"
#include "support/interruption_scope.h"
#include "support/padded.h"

namespace wfy::netmail {
namespace {

using support::Padded;

using support::FakeFileSystem;

// Has no trailing backslash, so the tests using it also rely on CreateNetmail to add one.
constexpr const char* kFolder = "C:\\FIDO\\NETMAIL";

// A chat from the partner to the sysop, dated 5 November 2003, 14:22:07.
Envelope ChatEnvelope(const char* from_address, const char* to_address) {
  // Designated initializers must follow the order of Envelope's members; moving a member there
  // means moving it here.
  return {.from_name = "Sergey Partner",
          .from_address = from_address,
          .to_name = "Ivan Sysop",
          .to_address = to_address,
          .subject = "T-Mail Chat",
          .date_text = "05/11",
          .time_text = "14:22:07",
          .year = 2003,
          .attribute = 1};
}

// GoogleTest constructs a new fixture for each test, so every one starts with an empty folder and
// no numbers remembered.
class NetmailWriterTest : public ::testing::Test {
 protected:
  NetmailWriterTest() { fs_.AddFolder(kFolder); }

  /// Creates a message with the given addresses and returns it still open.
  std::unique_ptr<MessageText> Create(const char* from_address, const char* to_address,
                                      const ShortText& from_name = "Sergey Partner",
                                      std::uint16_t attribute = 1) {
    Envelope envelope = ChatEnvelope(from_address, to_address);
    envelope.from_name = from_name;
    envelope.attribute = attribute;
    std::unique_ptr<MessageText> message = CreateNetmail(fs_, numbers_, kFolder, envelope);
    // An EXPECT cannot end the calling test, and a null message is still returned; a test that
    // wants to stop there needs its own ASSERT_NE.
    EXPECT_NE(nullptr, message);
    return message;
  }

  // Messages keep references to both members, so a message must be gone before either is
  // destroyed.
  FakeFileSystem fs_;
  MessageNumbers numbers_;
};

TEST_F(NetmailWriterTest, WholeFileForOneMessage) {
  auto message = Create("2:461/77", "2:461/1");
  ASSERT_NE(nullptr, message);
  EXPECT_EQ(ShortText("C:\\FIDO\\NETMAIL\\1.msg"), message->path());
  message->WriteLine("Hello");
  EXPECT_TRUE(message->PublishUnderFreeNumber());

  // The words are given with their length, 26, because a string built from the bare literal would
  // end at its first zero byte. 77 is 0x4D, stored as 4D 00; 461 is 0x01CD, stored as CD 01.
  const std::string expected = Padded("Sergey Partner", 36)           // 0 fromUserName
                               + Padded("Ivan Sysop", 36)             // 36 toUserName
                               + Padded("T-Mail Chat", 72)            // 72 subject
                               + Padded("05 Nov 03  14:22:07", 20)    // 144 dateTime
                               + std::string("\x00\x00"               // 164 timesRead
                                             "\x01\x00"               // 166 destNode 1
                                             "\x4D\x00"               // 168 origNode 77
                                             "\x00\x00"               // 170 cost
                                             "\xCD\x01"               // 172 origNet 461
                                             "\xCD\x01"               // 174 destNet 461
                                             "\x00\x00\x00\x00"       // 176 destZone, origZone
                                             "\x00\x00\x00\x00"       // 180 destPoint, origPoint
                                             "\x00\x00"               // 184 replyTo
                                             "\x01\x00"               // 186 attribute
                                             "\x00\x00",              // 188 nextReply
                                             26) +
                               "\x01INTL 2:461/1 2:461/77\r\n"
                               "\x01PID: Wordferry v6.0\r\n"
                               "Hello\r\n";  // and no NUL after the text
  EXPECT_EQ(expected, fs_.Contents("C:\\FIDO\\NETMAIL\\1.msg"));
}

TEST_F(NetmailWriterTest, AddressesInHeaderAndKludges) {
  const struct {
    const char* name;
    const char* from;
    const char* to;
    // Built with an explicit length of 10, as the bytes contain zeros. In "3:712" the net is the
    // missing part and 712 is the node: C8 02 stands at 168, and the origin net is the
    // destination's 461, CD 01.
    std::string net_node;  // offsets 166 to 175: destNode origNode cost origNet destNet
    // "\x01" and "FMPT" are separate literals because F is a hex digit and would be read as part
    // of the escape; the I, T and P of the other kludges are not.
    std::string kludges;
  } kCases[] = {
      {"same net", "2:461/77", "2:461/1", std::string("\x01\x00\x4D\x00\x00\x00\xCD\x01\xCD\x01", 10),
       "\x01INTL 2:461/1 2:461/77\r\n\x01PID: Wordferry v6.0\r\n"},
      {"points on both sides", "2:461/77.9", "2:461/1.3",
       std::string("\x01\x00\x4D\x00\x00\x00\xCD\x01\xCD\x01", 10),
       "\x01INTL 2:461/1 2:461/77\r\n\x01TOPT 3\r\n\x01" "FMPT 9\r\n\x01PID: Wordferry v6.0\r\n"},
      {"empty From takes the destination", "", "2:461/1",
       std::string("\x01\x00\x01\x00\x00\x00\xCD\x01\xCD\x01", 10),
       "\x01INTL 2:461/1 2:461/1\r\n\x01PID: Wordferry v6.0\r\n"},
      {"empty To stays -1", "2:461/77", "", std::string("\xFF\xFF\x4D\x00\x00\x00\xCD\x01\xFF\xFF", 10),
       "\x01INTL -1:-1/-1 2:461/77\r\n\x01PID: Wordferry v6.0\r\n"},
      {"only the missing zone falls back", "712/45", "2:461/1",
       std::string("\x01\x00\x2D\x00\x00\x00\xC8\x02\xCD\x01", 10),
       "\x01INTL 2:461/1 2:712/45\r\n\x01PID: Wordferry v6.0\r\n"},
      {"only the missing net falls back", "3:712", "2:461/1",
       std::string("\x01\x00\xC8\x02\x00\x00\xCD\x01\xCD\x01", 10),
       "\x01INTL 2:461/1 3:461/712\r\n\x01PID: Wordferry v6.0\r\n"},
      {"points are signed", "2:461/77", "2:461/1.40000",
       std::string("\x01\x00\x4D\x00\x00\x00\xCD\x01\xCD\x01", 10),
       "\x01INTL 2:461/1 2:461/77\r\n\x01TOPT -25536\r\n\x01PID: Wordferry v6.0\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The message of the preceding case ended with its iteration, so nothing refers to the objects
    // replaced here.
    fs_ = FakeFileSystem();
    numbers_ = MessageNumbers();
    fs_.AddFolder(kFolder);
    auto message = Create(c.from, c.to);
    ASSERT_NE(nullptr, message);
    EXPECT_TRUE(message->PublishUnderFreeNumber());
    std::string bytes = fs_.Contents("C:\\FIDO\\NETMAIL\\1.msg");
    // A shorter file would make the substr calls below throw std::out_of_range instead of failing
    // with a readable message.
    ASSERT_GE(bytes.size(), kMsgHeaderSize);
    EXPECT_EQ(c.net_node, bytes.substr(166, 10));
    // Ten bytes from 176 cover both zones, both points and the reply_to word at 184.
    EXPECT_EQ(std::string(10, '\0'), bytes.substr(176, 10)) << "zones and points stay out of the header";
    // No body was written, so everything behind the header is kludge lines.
    EXPECT_EQ(c.kludges, bytes.substr(kMsgHeaderSize));
  }
}

TEST_F(NetmailWriterTest, LongNameIsCutToItsField) {
  const std::string name(50, 'N');
  EXPECT_TRUE(Create("2:461/77", "2:461/1", name)->PublishUnderFreeNumber());
  std::string bytes = fs_.Contents("C:\\FIDO\\NETMAIL\\1.msg");
  EXPECT_EQ(Padded(name.substr(0, 35), 36), bytes.substr(0, 36));
  // The neighbouring field shows that the long name did not run over its 36 bytes.
  EXPECT_EQ(Padded("Ivan Sysop", 36), bytes.substr(36, 36));
}

TEST_F(NetmailWriterTest, AttributeIsStoredUnchanged) {
  // 257 is 0x0101, which sets both bytes, so an attribute narrowed to eight bits would be noticed.
  EXPECT_TRUE(Create("2:461/77", "2:461/1", "A", 257)->PublishUnderFreeNumber());
  EXPECT_EQ(std::string("\x01\x01", 2), fs_.Contents("C:\\FIDO\\NETMAIL\\1.msg").substr(186, 2));
}

TEST_F(NetmailWriterTest, MessageIsInvisibleUntilPublishedAndNeverReplacesAFile) {
  fs_.AddFile("C:\\FIDO\\NETMAIL\\1.msg", "old");
  auto second = Create("2:461/77", "2:461/1");
  second->WriteLine("second");
  // The second message already has its header, kludges and a body line, yet the listing shows the
  // old file alone.
  EXPECT_EQ(std::vector<std::string>{"1.msg"}, fs_.FilesIn(kFolder));
  // Both choose 2; whichever is published first takes it, the other moves on.
  auto third = Create("2:461/77", "2:461/1");
  EXPECT_EQ(ShortText("C:\\FIDO\\NETMAIL\\2.msg"), third->path());
  third->WriteLine("third");
  EXPECT_TRUE(third->PublishUnderFreeNumber());
  // Finds 2.msg taken by the third message, renumbers itself to 3 and publishes there; path()
  // follows.
  EXPECT_TRUE(second->PublishUnderFreeNumber());
  EXPECT_EQ(ShortText("C:\\FIDO\\NETMAIL\\3.msg"), second->path());
  EXPECT_EQ("old", fs_.Contents("C:\\FIDO\\NETMAIL\\1.msg"));
  EXPECT_TRUE(fs_.Contents("C:\\FIDO\\NETMAIL\\2.msg").ends_with("third\r\n"));
  EXPECT_TRUE(fs_.Contents("C:\\FIDO\\NETMAIL\\3.msg").ends_with("second\r\n"));
  EXPECT_EQ(0, fs_.AsideFiles());
}

TEST_F(NetmailWriterTest, NumberTakenMeanwhileGivesTheNextFreeOne) {
  const struct {
    const char* name;
    // Each name appears only when publishing begins, after the number was chosen, which forces the
    // message to renumber.
    std::vector<std::string> taken;  // put there just before publishing
    // In the "1.MSG" case the probe offers 1, publishing finds the name occupied in spite of its
    // different case, and the message moves on to 2.
    std::vector<std::string> there;  // read-only files there from the start
    // Two bytes, low byte first: FE FF is 65534, so the message gets 65535. Once that is taken no
    // number is left, and publishing returns false.
    const char* lastread;
    const char* published;  // "" for none
  } kCases[] = {
      {"next number", {"1.msg"}, {}, "", "2.msg"},
      {"two taken in a row", {"1.msg", "2.msg"}, {}, "", "3.msg"},
      {"probe skips files already there", {"1.msg"}, {"2.msg", "3.msg"}, "", "4.msg"},
      {"read-only file counts as free for the probe but is not replaced", {}, {"1.MSG"}, "", "2.msg"},
      {"last number taken: none left", {"65535.msg"}, {}, "\xFE\xFF", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs_ = FakeFileSystem();
    numbers_ = MessageNumbers();
    fs_.AddFolder(kFolder);
    // An empty entry means no lastread file at all, not an empty one.
    if (*c.lastread) fs_.AddFile("C:\\FIDO\\NETMAIL\\lastread", c.lastread);
    for (const std::string& name : c.there) fs_.AddFile(std::string(kFolder) + "\\" + name, "x", true);
    for (const std::string& name : c.taken) fs_.TakeBeforePublish(std::string(kFolder) + "\\" + name);
    auto message = Create("2:461/77", "2:461/1");
    message->WriteLine("mine");
    bool published = message->PublishUnderFreeNumber();
    EXPECT_EQ(*c.published != '\0', published);
    if (published) {
      EXPECT_EQ(ShortText(std::string(kFolder) + "\\" + c.published), message->path());
      EXPECT_TRUE(fs_.Contents(std::string(kFolder) + "\\" + c.published).ends_with("mine\r\n"));
    }
    // Whether the message was published or dropped, the files that held the names keep their
    // contents.
    for (const std::string& name : c.there) EXPECT_EQ("x", fs_.Contents(std::string(kFolder) + "\\" + name));
    for (const std::string& name : c.taken) {
      EXPECT_EQ("another process's message", fs_.Contents(std::string(kFolder) + "\\" + name));
    }
    EXPECT_EQ(0, fs_.AsideFiles());
  }
}

// Whatever arrives from the flush on, a message put in place is reported:
// its folder is flushed first, and an interruption waits until the report
// is done.
TEST_F(NetmailWriterTest, MessageInPlaceIsReportedAfterItsFolderIsFlushed) {
  auto message = Create("2:461/77", "2:461/1");
  support::InterruptionScope interruption;
  // The signal arrives during the publish step, when the hold is already in force.
  fs_.InterruptAtPublish(SIGINT);
  bool reported = false;
  // The check inside the callback would throw if the hold ended before the report; reaching the
  // note proves that it did not.
  bool placed = message->PublishUnderFreeNumber([&](bool in_place) {
    reported = in_place;
    platform::CheckInterrupted();  // as a write of the report would
    fs_.Note("report");
  });
  EXPECT_TRUE(placed);
  EXPECT_TRUE(reported);
  const std::vector<std::string>& journal = fs_.journal();
  // Must stop the test on failure, since end() - 3 is not valid on a shorter journal.
  ASSERT_GE(journal.size(), 3u);
  // Just the last three entries are compared, so other journal entries made earlier do not matter.
  EXPECT_EQ((std::vector<std::string>{"publish C:\\FIDO\\NETMAIL\\1.msg", "flush C:\\FIDO\\NETMAIL\\", "report"}),
            std::vector<std::string>(journal.end() - 3, journal.end()));
  // The run ends at the next check after the report.
  EXPECT_THROW(platform::CheckInterrupted(), platform::Interrupted);
}

TEST_F(NetmailWriterTest, SignalBeforeTheFlushDropsTheMessageUnreported) {
  auto message = Create("2:461/77", "2:461/1");
  message->WriteLine("half");
  bool reported = false;
  {
    // The signal is pending before publishing starts, so the check ahead of the hold throws and
    // Place is not reached.
    support::InterruptionScope sigterm(SIGTERM);
    EXPECT_THROW((void)message->PublishUnderFreeNumber([&](bool) { reported = true; }), platform::Interrupted);
  }
  EXPECT_FALSE(reported);
  // That exception leaves the message open with its aside file; destroying the message is what
  // removes the file, so this has to precede the counts.
  message.reset();
  EXPECT_EQ(std::vector<std::string>{}, fs_.FilesIn(kFolder));
  EXPECT_EQ(0, fs_.AsideFiles());
}

TEST_F(NetmailWriterTest, FailedFolderFlushReportsTheMessageThenStops) {
  auto message = Create("2:461/77", "2:461/1");
  // Armed after the message was created, so that it strikes the flush that follows the placing.
  fs_.FailFolderFlush(platform::DosError::kDiskWriteError);
  bool reported = false;
  try {
    (void)message->PublishUnderFreeNumber([&](bool in_place) { reported = in_place; });
    ADD_FAILURE() << "no IoFailure";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kDiskWriteError, failure.code);
    EXPECT_EQ("flushing", failure.operation);
    // The folder is named without the trailing backslash that the message keeps internally.
    EXPECT_EQ("C:\\FIDO\\NETMAIL", failure.path);
  }
  EXPECT_TRUE(reported);
  // The failure concerns the folder's flush alone: the message stays in place, in agreement with
  // the report.
  EXPECT_EQ(std::vector<std::string>{"1.msg"}, fs_.FilesIn(kFolder));
}

TEST_F(NetmailWriterTest, NoNumberCreatesNothing) {
  // A folder that does not exist yields number 0, which comes back as null and not as an
  // exception.
  EXPECT_EQ(nullptr, CreateNetmail(fs_, numbers_, "C:\\NO\\SUCH", ChatEnvelope("2:461/77", "2:461/1")));
  // FF FF is 65535, the highest 16-bit number, so none is left above it.
  fs_.AddFile("C:\\FIDO\\NETMAIL\\lastread", "\xFF\xFF");
  EXPECT_EQ(nullptr, CreateNetmail(fs_, numbers_, kFolder, ChatEnvelope("2:461/77", "2:461/1")));
  EXPECT_EQ(std::vector<std::string>{"lastread"}, fs_.FilesIn(kFolder));
}

TEST_F(NetmailWriterTest, FolderThatCannotTakeAFileStopsTheRunNamingTheMessage) {
  // A plain file stands where the folder should be. Here a number, 1, is still found, and creating
  // the aside file is what fails.
  fs_.AddFile("C:\\FIDO\\FILE", "not a folder");
  std::unique_ptr<MessageText> message;
  try {
    message = CreateNetmail(fs_, numbers_, "C:\\FIDO\\FILE\\", ChatEnvelope("2:461/77", "2:461/1"));
    ADD_FAILURE() << "no IoFailure";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kPathNotFound, failure.code);
    EXPECT_EQ("creating", failure.operation);
    // No file was opened, so CreateNetmail itself puts this path together from the folder and the
    // chosen number.
    EXPECT_EQ("C:\\FIDO\\FILE\\1.msg", failure.path);
  }
  EXPECT_EQ(nullptr, message);
}

TEST_F(NetmailWriterTest, FailedWriteRemovesThePartialMessage) {
  const struct {
    const char* name;
    // The origin has no point, so no FMPT line is written and PID is the fourth write. WriteLine
    // sends text and line end in one Write, which keeps the count at one per line.
    int failing_write;  // 1 header, 2 INTL, 3 TOPT, 4 PID, 5 first body line
  } kCases[] = {{"header", 1}, {"INTL line", 2}, {"TOPT line", 3}, {"PID line", 4}, {"body line", 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs_ = FakeFileSystem();
    numbers_ = MessageNumbers();
    // Occupies number 1, so the message under test is 2.msg and the old file can be seen to
    // survive.
    fs_.AddFile("C:\\FIDO\\NETMAIL\\1.msg", "old");
    fs_.FailWrite(c.failing_write, platform::DosError::kDiskWriteError);
    try {
      std::unique_ptr<MessageText> message =
          CreateNetmail(fs_, numbers_, kFolder, ChatEnvelope("2:461/77", "2:461/1.3"));
      // Reached only in the last case; the first four throw inside CreateNetmail.
      message->WriteLine("body");
      (void)message->PublishUnderFreeNumber();
      ADD_FAILURE() << "no IoFailure";
    } catch (const platform::IoFailure& failure) {
      EXPECT_EQ(platform::DosError::kDiskWriteError, failure.code);
      EXPECT_EQ("C:\\FIDO\\NETMAIL\\2.msg", failure.path);
    }
    // The message was destroyed while the exception left the try block, so its aside file must be
    // gone by now.
    EXPECT_EQ(std::vector<std::string>{"1.msg"}, fs_.FilesIn(kFolder));
    EXPECT_EQ(0, fs_.AsideFiles());
  }
}

// Hands out files whose flush to disk fails, as a full disk can report at the end.
class SyncFailingFileSystem : public FakeFileSystem {
 protected:
  platform::IoStatus DoCreateAside(std::string_view folder, std::unique_ptr<platform::AsideFile>* file) override {
    platform::IoStatus status = FakeFileSystem::DoCreateAside(folder, file);
    // Wraps the fake's own file, and only on success, because otherwise there is no file to wrap.
    if (status.ok()) *file = std::make_unique<FailingPublish>(std::move(*file));
    return status;
  }

 private:
  // Passes writes on and fails when publishing, so that the message is complete before the error
  // comes.
  class FailingPublish : public platform::AsideFile {
   public:
    explicit FailingPublish(std::unique_ptr<platform::AsideFile> inner) : inner_(std::move(inner)) {}
    platform::IoStatus Write(std::string_view bytes) override { return inner_->Write(bytes); }
    platform::IoStatus Publish(const ShortText&, bool* name_taken) override {
      *name_taken = false;
      // With the name reported as not taken and a failing status, Place stops at once and does not
      // try another number.
      return platform::DosError::kDiskWriteError;
    }

   private:
    // Owned by the wrapper: dropping the wrapper drops the fake's file as well, which the count of
    // aside files relies on.
    std::unique_ptr<platform::AsideFile> inner_;
  };
};

TEST(NetmailWriterPublish, FailedFlushLeavesNoMessage) {
  SyncFailingFileSystem fs;
  fs.AddFolder(kFolder);
  MessageNumbers numbers;
  std::unique_ptr<MessageText> message = CreateNetmail(fs, numbers, kFolder, ChatEnvelope("2:461/77", "2:461/1"));
  ASSERT_NE(nullptr, message);
  message->WriteLine("body");
  try {
    (void)message->PublishUnderFreeNumber();
    ADD_FAILURE() << "no IoFailure";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kDiskWriteError, failure.code);
    EXPECT_EQ("closing", failure.operation);
  }
  EXPECT_TRUE(fs.FilesIn(kFolder).empty());
  // `message` is still alive here, so a count of zero shows that Place let the file go before
  // throwing.
  EXPECT_EQ(0, fs.AsideFiles());
}

TEST_F(NetmailWriterTest, MessageDroppedUnpublishedIsRemoved) {
  // The temporary message dies at the end of this statement without having been published.
  Create("2:461/77", "2:461/1")->WriteLine("half a body");
  EXPECT_TRUE(fs_.FilesIn(kFolder).empty());
  EXPECT_EQ(0, fs_.AsideFiles());
}

TEST(FormatMsgDate, DayMonthYearAndTime) {
  // The month is read from the fourth character on. In "5/12" that is "2", hence Feb, while the
  // first two characters, "5/", stand as the day. "05/3" shows that a single digit is enough.
  const struct {
    const char* name;
    const char* date;
    int year;
    const char* text;
  } kCases[] = {
      {"day and month", "05/11", 2003, "05 Nov 03  14:22:07"},
      {"month 13", "31/13", 2003, "??? 03  14:22:07"},
      {"one-digit month", "05/3", 2003, "05 Mar 03  14:22:07"},
      {"month 0", "05/00", 2003, "??? 03  14:22:07"},
      {"month not a number", "05/1x", 2003, "??? 03  14:22:07"},
      {"month by its low eight bits", "05/257", 2003, "05 Jan 03  14:22:07"},
      {"269 is 13 in eight bits", "05/269", 2003, "??? 03  14:22:07"},
      {"last two digits of the year", "31/12", 1999, "31 Dec 99  14:22:07"},
      {"day is the first two characters", "5/12", 2026, "5/ Feb 26  14:22:07"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortText(c.text), FormatMsgDate(c.date, "14:22:07", c.year));
  }
}

}  // namespace
}  // namespace wfy::netmail
