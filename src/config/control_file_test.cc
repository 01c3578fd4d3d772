/*
 * Checks the control file reader on files held in a fake file system. Most cases go through the
 * fixture's Read, which stores a file, reads it for a single keyword and asks for one occurrence.
 * A separate test reads several keywords at once and shows that the answers come from the values
 * kept, and the last one makes the open, the read and the close fail in turn.
 */
#include "config/control_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/io_failure.h"
#include "support/fake_host.h"

namespace wfy::config {
namespace {

constexpr char kCtl[] = "C:\\FIDO\\T-MAIL.CTL";

class ControlFileTest : public ::testing::Test {
 protected:
  // The keyword is used as given both for reading and for asking, so a case with "sYSOP" tests the
  // folding of letter case on both sides.
  ShortText Read(std::string_view bytes, const char* keyword, std::uint8_t occurrence) {
    fs_.AddFile(kCtl, bytes);
    ControlValues values;
    const std::string_view keywords[] = {keyword};
    ReadControlFile(values, fs_, kCtl, keywords);
    return ControlValue(values, keyword, occurrence);
  }
  // Reads without storing a file first and drops the values, so the failure test decides alone
  // what the file system holds and which step fails.
  void ReadSysOp() {
    ControlValues values;
    const std::string_view keywords[] = {"SysOp"};
    ReadControlFile(values, fs_, kCtl, keywords);
  }

  support::FakeFileSystem fs_;
};

// One question to one file. The contents are a std::string, so that rows can be put together from
// pieces such as `long_line`, and `occurrence` counts from 1.
struct ValueCase {
  const char* name;
  std::string file;
  const char* keyword;
  std::uint8_t occurrence;
  std::string value;
};

// In the first case the prefix "  [x]  " goes first, "SysOp" is the word before the first blank,
// and the rest is cut at the ";" and trimmed to "John Smith". A group ends at its first "]", so
// "[a]b] SysOp x" leaves "b]" as the first word and is no SysOp line. A keyword needs a blank
// after it to count: "SysOp" alone is passed over, which makes "Real" the first occurrence, while
// "SysOp" with blanks or only a comment behind it is an occurrence with an empty value, which
// makes "Real" the second.
TEST_F(ControlFileTest, FindsValues) {
  // "SysOp " takes 6 bytes, so 249 more fill a line of 255 to the last byte. Anything added to
  // `long_line` is then beyond what one line read returns, and the cases built on it show that
  // this rest neither joins the value nor counts as a further keyword line.
  const std::string long_value(249, 'v');
  const std::string long_line = "SysOp " + long_value;  // exactly 255 bytes
  const ValueCase kCases[] = {
      {"prefix, inner blanks and comment", "  [x]  SysOp   John Smith   ; node owner\r\n", "SysOp", 1,
       "John Smith"},
      {"lower-case line", "sysop John\r\n", "SysOp", 1, "John"},
      {"upper-case line", "SYSOP John\r\n", "SysOp", 1, "John"},
      {"keyword asked in any case", "SysOp John\r\n", "sYSOP", 1, "John"},
      {"tab after keyword", "SysOp\tJohn\r\n", "SysOp", 1, "John"},
      {"tabs inside and around value", "\tSysOp\t\tJohn\tSmith\t;x\r\n", "SysOp", 1, "John Smith"},
      {"value keeps its letter case", "SYSOP jOHN sMITH\r\n", "SysOp", 1, "jOHN sMITH"},
      {"comment cut at first semicolon", "Phone 7-095-123;45\r\n", "Phone", 1, "7-095-123"},
      {"equals sign is no separator", "SysOp=John\r\nSysOp Real\r\n", "SysOp", 1, "Real"},
      {"longer word is no match", "SysOpName John\r\nSysOp Real\r\n", "SysOp", 1, "Real"},
      {"commented-out line", ";SysOp John\r\nSysOp Real\r\n", "SysOp", 1, "Real"},
      {"keyword without blank", "SysOp\r\nSysOp Real\r\n", "SysOp", 1, "Real"},
      {"AddressAliases is no Address line", "AddressAliases c:\\al.txt\r\nAddress 2:5020/1\r\n",
       "Address", 1, "2:5020/1"},
      {"blanks-only value counts", "SysOp   \r\nSysOp Real\r\n", "SysOp", 1, ""},
      {"blanks-only value counted once", "SysOp   \r\nSysOp Real\r\n", "SysOp", 2, "Real"},
      {"comment-only value counts", "SysOp ; nothing\r\nSysOp Real\r\n", "SysOp", 2, "Real"},
      {"comment-only value is empty", "SysOp ; nothing\r\nSysOp Real\r\n", "SysOp", 1, ""},
      {"group ends at first bracket", "[a]b] SysOp x\r\nSysOp Real\r\n", "SysOp", 1, "Real"},
      {"brackets do not nest", "[[a] SysOp x\r\n", "SysOp", 1, "x"},
      {"groups and blanks mixed", " [a] [b][c]  SysOp x\r\n", "SysOp", 1, "x"},
      {"lines emptied by the prefix are skipped",
       "\r\n   \r\n\t\t\r\n[\r\n[abc\r\n[x]\r\nSysOp x\r\n", "SysOp", 1, "x"},
      {"open bracket does not reach the next line", "[abc\r\nSysOp x\r\n", "SysOp", 1, "x"},
      {"second of three", "AKA 1:1/1\r\nSysOp x\r\nAKA 2:2/2\r\nAKA 3:3/3\r\n", "AKA", 2, "2:2/2"},
      {"third of three", "AKA 1:1/1\r\nAKA 2:2/2\r\nAKA 3:3/3\r\n", "AKA", 3, "3:3/3"},
      {"fourth of three", "AKA 1:1/1\r\nAKA 2:2/2\r\nAKA 3:3/3\r\n", "AKA", 4, ""},
      {"missing keyword", "SysOp x\r\n", "Mail_In", 1, ""},
      {"empty file", "", "SysOp", 1, ""},
      {"Ctrl-Z before a keyword is no part of the line", "\x1ASysOp x\r\n", "SysOp", 1, "x"},
      {"line appended after an end mark", "SysOp A\r\n\x1A\x1ASysOp B\r\n", "SysOp", 2, "B"},
      {"lone CR ends a line", "SysOp A\rSysOp B\r\nSysOp C", "SysOp", 2, "B"},
      {"last line without line end", "SysOp A\rSysOp B\r\nSysOp C", "SysOp", 3, "C"},
      {"Ctrl-Z hides no later line", "SysOp A\r\n\x1A\r\nSysOp B\r\n", "SysOp", 2, "B"},
      {"Ctrl-Z inside a line is text", "SysOp A\x1A B\r\n", "SysOp", 1, "A\x1A B"},
      {"Ctrl-Z end mark ends the file", "SysOp A\r\n\x1A\r\n\x1A", "SysOp", 1, "A"},
      {"LF alone ends a line", "SysOp A\nAKA 1:1/1\nAKA 2:2/2\n", "SysOp", 1, "A"},
      {"LF-only lines hold keyword lines", "SysOp A\nAKA 1:1/1\nAKA 2:2/2\n", "AKA", 2, "2:2/2"},
      {"LF and CR line ends mixed", "AKA 1\nAKA 2\rAKA 3\r\n", "AKA", 2, "2"},
      {"255-byte line is whole", long_line + "\r\n", "SysOp", 1, long_value},
      {"rest of a long line is skipped unseen", long_line + " SysOp Hidden " + std::string(31, 'h') + "\r\nSysOp Next\r\n",
       "SysOp", 2, "Next"},
      {"rest of a long line is not a line", long_line + "SysOp Hidden\r\n", "SysOp", 2, ""},
      {"many empty LF lines", "SysOp A" + std::string(300, '\n') + "SysOp B\n", "SysOp", 2, "B"},
      {"capital Cyrillic is not folded", "\x80\x81 x\r\n", "\xA0\xA1", 1, ""},
  };
  for (const ValueCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortText(c.value), Read(c.file, c.keyword, c.occurrence));
  }
}

// The order of steps matters here: the file is read once, then replaced, and only then are the
// questions asked.
TEST_F(ControlFileTest, AnswersEveryKeywordFromOneReading) {
  std::string bytes = "SysOp John\r\nAKA 1:1/1\r\nsysop Second\r\nBBSname Quiet\r\n";
  // With the "AKA 1:1/1" above, this makes 300 AKA lines, more than the 255 that are kept. The
  // n-th one reads 2:2/n from the second on, so occurrence 255 must give 2:2/255, the last value
  // kept.
  for (int i = 2; i <= 300; ++i) bytes += "AKA 2:2/" + std::to_string(i) + "\r\n";
  fs_.AddFile(kCtl, bytes);
  ControlValues values;
  // "Phone" has no line in the file but is named here, so asking for it gives an empty value and
  // not an exception. "BBSNAME" differs in letter case from both the file and the later question.
  const std::string_view keywords[] = {"SysOp", "AKA", "Phone", "BBSNAME"};
  ReadControlFile(values, fs_, kCtl, keywords);
  EXPECT_EQ(1, fs_.ReadOpens(kCtl));
  // A lookup that went back to the file would now find "Changed" in place of "John".
  fs_.AddFile(kCtl, "SysOp Changed\r\n");
  const struct {
    const char* keyword;
    // 0 is asked for too: occurrences start at 1, so it gives an empty value and must not reach in
    // front of the first one.
    std::uint8_t occurrence;
    const char* value;
  } kCases[] = {
      {"SysOp", 1, "John"},   {"SYSOP", 2, "Second"},  {"sysop", 3, ""},      {"AKA", 1, "1:1/1"},
      {"AKA", 2, "2:2/2"},    {"AKA", 255, "2:2/255"}, {"AKA", 0, ""},        {"Phone", 1, ""},
      {"BBSname", 1, "Quiet"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.keyword) + " " + std::to_string(c.occurrence));
    EXPECT_EQ(ShortText(c.value), ControlValue(values, c.keyword, c.occurrence));
  }
  // The count has not moved since the reading, so none of the lookups above opened the file.
  EXPECT_EQ(1, fs_.ReadOpens(kCtl));
  // Only the keywords named when reading are known: anything else is a slip
  // of the program, not an empty value.
  EXPECT_THROW(ControlValue(values, "Mail_In", 1), std::logic_error);
}

// Each stage checks the error code, the operation and the path, since together they tell which
// step failed on which file.
TEST_F(ControlFileTest, OpenAndReadFailuresStopTheRun) {
  // Only the folder exists at this point, which makes the missing file the cause of the failure.
  fs_.AddFolder("C:\\FIDO");
  try {
    ReadSysOp();
    FAIL() << "missing file was read";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kFileNotFound, failure.code);
    EXPECT_EQ("opening", failure.operation);
    EXPECT_EQ(kCtl, failure.path);
  }

  fs_.AddFile(kCtl, "SysOp x\r\n");
  // The file can be opened now, so the failure comes from the first access to its bytes and is
  // reported as "reading".
  fs_.FailRead(kCtl, platform::DosError::kAccessDenied);
  try {
    ReadSysOp();
    FAIL() << "read failure went unnoticed";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kAccessDenied, failure.code);
    EXPECT_EQ("reading", failure.operation);
    EXPECT_EQ(kCtl, failure.path);
  }

  fs_.AddFile(kCtl, "SysOp x\r\n");
  // Clearing the read fault lets the reader get through the whole file, as the close is checked
  // only after the last line.
  fs_.FailRead(kCtl, platform::DosError::kNone);
  fs_.FailClose(kCtl, platform::DosError::kDiskWriteError);
  try {
    ReadSysOp();
    // All lines were read by then, yet a failed close must still be reported and not pass as a
    // good reading.
    FAIL() << "close failure went unnoticed";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kDiskWriteError, failure.code);
    EXPECT_EQ("closing", failure.operation);
    EXPECT_EQ(kCtl, failure.path);
  }
}

}  // namespace
}  // namespace wfy::config
