/*
 * Checks the alias lookup against alias files held in a fake file system. One table covers how
 * lines are split and compared, and the other tests cover repeated calls and failures to open,
 * read or close. The failure test keeps one address through all its stages, so it can also show
 * that a failed lookup changes nothing.
 */
#include "config/address_alias.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/io_failure.h"
#include "support/fake_host.h"

namespace wfy::config {
namespace {

constexpr char kAliases[] = "C:\\FIDO\\ALIASES.TXT";

class AddressAliasTest : public ::testing::Test {
 protected:
  // Puts the alias file in place before each lookup, so a test can call it again with other
  // contents under the same path. The address goes in by copy and the rewritten copy comes back.
  ShortText Resolve(std::string_view file, std::string_view address) {
    fs_.AddFile(kAliases, file);
    ShortText text(address);
    ResolveAlias(fs_, kAliases, text);
    return text;
  }

  support::FakeFileSystem fs_;
};

// The one-word cases follow from the missing blank: "1:1/1" alone is a match word with an empty
// replacement, so it empties that address and leaves others alone. "2:5020/1" with blanks after it
// is the reverse, a replacement whose match word is empty, so it applies to an empty address only.
TEST_F(AddressAliasTest, ReplacesByTheFirstMatchingLine) {
  // "R " and 253 bytes make 255, the most that one line read returns. What follows is cut off, so
  // "QW" does not spoil the match, and the "W" further on is neither a match word nor a line of
  // its own. The ten blanks of indent do not count, because they are skipped before the line is
  // read.
  const std::string m253(253, 'm');
  const struct {
    const char* name;
    std::string file;
    std::string address;
    std::string result;
  } kCases[] = {
      {"single blank", "2:5020/1 1:1/1\r\n", "1:1/1", "2:5020/1"},
      {"first match wins", "2:5020/1 1:1/1\r\n2:5020/2 1:1/1\r\n", "1:1/1", "2:5020/1"},
      {"later line matches", "2:5020/1 1:1/1\r\n2:5020/2 1:1/2\r\n", "1:1/2", "2:5020/2"},
      {"no match", "2:5020/1 1:1/1\r\n", "1:1/3", "1:1/3"},
      {"tabs between words", "2:5020/1\t\t1:1/1\r\n", "1:1/1", "2:5020/1"},
      {"tab and blanks mixed", "2:5020/1 \t  1:1/1\r\n", "1:1/1", "2:5020/1"},
      {"several blanks", "2:5020/1     1:1/1\r\n", "1:1/1", "2:5020/1"},
      {"third word ignored", "2:5020/1 1:1/1 my friend\r\n", "1:1/1", "2:5020/1"},
      {"third word never matches", "2:5020/1 1:1/1 friend\r\n", "friend", "friend"},
      {"blank lines and indent skipped", "\r\n  \r\n\t\r\n \t 2:5020/1 1:1/1", "1:1/1", "2:5020/1"},
      {"control bytes skipped", "\x01\x1F\n\n2:5020/1 1:1/1\r\n", "1:1/1", "2:5020/1"},
      {"letter case counts", "2:5020/1 1:1/1@FidoNet\r\n", "1:1/1@fidonet", "1:1/1@fidonet"},
      {"same domain matches", "2:5020/1 1:1/1@fidonet\r\n", "1:1/1@fidonet", "2:5020/1"},
      {"domain must match too", "2:5020/1 1:1/1\r\n", "1:1/1@fidonet", "1:1/1@fidonet"},
      {"point must match", "2:5020/1 1:1/1\r\n", "1:1/1.5", "1:1/1.5"},
      {"same point matches", "2:5020/1 1:1/1.5\r\n", "1:1/1.5", "2:5020/1"},
      {"replacement keeps its domain", "2:5020/1@fidonet 1:1/1\r\n", "1:1/1", "2:5020/1@fidonet"},
      {"one-word line empties the address", "1:1/1\r\n", "1:1/1", ""},
      {"one-word line is no replacement", "1:1/1\r\n", "1:1/2", "1:1/2"},
      {"word and blanks match only empty", "2:5020/1   \r\n", "2:5020/1", "2:5020/1"},
      {"word and blanks replace empty", "2:5020/1   \r\n", "", "2:5020/1"},
      {"empty address vs full lines", "A B\r\nC\r\n", "", ""},
      {"empty file", "", "1:1/1", "1:1/1"},
      {"blank lines only", "\r\n \t \r\n\r\n", "1:1/1", "1:1/1"},
      {"Ctrl-Z before a line is skipped like a blank", "A B\r\n\x1A" "2:5020/1 1:1/1\r\n", "1:1/1", "2:5020/1"},
      {"Ctrl-Z end mark", "2:5020/1 1:1/1\r\n\x1A", "1:1/1", "2:5020/1"},
      {"lone LF ends a line", "X 1:1/1\nY 2:2/2\r\n", "1:1/1", "X"},
      {"LF-only file", "X 1:1/1\nY 2:2/2\n", "2:2/2", "Y"},
      {"255 bytes counted from the first word", std::string(10, ' ') + "R " + m253 + "QW\r\n", m253, "R"},
      {"rest of a long line is no line", "R " + m253 + " Q W\r\n", "W", "W"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortText(c.result), Resolve(c.file, c.address));
  }
}

// Both calls use the same path and address, so an answer remembered from the first would show up
// as 2:5020/1 in the second.
TEST_F(AddressAliasTest, ReadsTheFileAnewOnEveryCall) {
  EXPECT_EQ(ShortText("2:5020/1"), Resolve("2:5020/1 1:1/1\r\n", "1:1/1"));
  EXPECT_EQ(ShortText("2:5020/9"), Resolve("2:5020/9 1:1/1\r\n", "1:1/1"));
}

TEST_F(AddressAliasTest, OpenAndReadFailuresStopTheRun) {
  ShortText address("1:1/1");
  // The folder is there without the file, so the open fails on the file itself.
  fs_.AddFolder("C:\\FIDO");
  try {
    ResolveAlias(fs_, kAliases, address);
    // Reached only when nothing was thrown; without it a lookup that succeeds would pass the test
    // silently.
    FAIL() << "missing alias file was read";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kFileNotFound, failure.code);
    EXPECT_EQ("opening", failure.operation);
    EXPECT_EQ(kAliases, failure.path);
  }

  fs_.AddFile(kAliases, "2:5020/1 1:1/1\r\n");
  fs_.FailRead(kAliases, platform::DosError::kAccessDenied);
  try {
    ResolveAlias(fs_, kAliases, address);
    FAIL() << "read failure went unnoticed";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kAccessDenied, failure.code);
    EXPECT_EQ("reading", failure.operation);
    EXPECT_EQ(kAliases, failure.path);
  }
  // Neither the failed open nor the failed read may have touched the address, although the file
  // now holds a line that matches it.
  EXPECT_EQ(ShortText("1:1/1"), address);

  // The read fault has to be lifted first, or the lookup would stop there and never get to the
  // close.
  fs_.FailRead(kAliases, platform::DosError::kNone);
  fs_.FailClose(kAliases, platform::DosError::kDiskWriteError);
  try {
    ResolveAlias(fs_, kAliases, address);
    FAIL() << "close failure went unnoticed";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kDiskWriteError, failure.code);
    EXPECT_EQ("closing", failure.operation);
    EXPECT_EQ(kAliases, failure.path);
  }
}

}  // namespace
}  // namespace wfy::config
