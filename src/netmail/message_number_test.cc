/*
 * Checks the numbering of messages in a mail folder. A table of folders is run through
 * ModelNextNumber, which asks the file system about one number after another, and through
 * MessageNumbers, with and without a folder listing, so that its memory must answer as plain
 * probing does. Further tests call one MessageNumbers several times to see what it keeps between
 * calls, and the last ones call ReadLastRead directly for its failures and for the difference
 * between 0 and no number.
 */
#include "netmail/message_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/io_failure.h"
#include "support/fake_host.h"
#include "text/number_text.h"
#include "text/path_text.h"

namespace wfy::netmail {
namespace {

using support::FakeFileSystem;

// Two bytes as lastread stores a number, low byte first: Word(7, 1) is 7 + 256 = 263. The string
// is built from a list of characters, so zero bytes are kept.
std::string Word(unsigned low, unsigned high) { return {static_cast<char>(low), static_cast<char>(high)}; }

// The tests' model of numbering: every number is asked about with
// FileExists, and a lastread that cannot be read is replaced by the highest
// number that has a name other than a folder's, found by asking about each.
std::uint16_t ModelNextNumber(platform::FileSystem& fs, ShortText& folder) {
  text::DropTrailingSeparator(folder);
  switch (fs.LookupEntry(folder)) {
    case platform::EntryLookup::kFileNotFound:
      folder.Push('\\');
      return 1;
    // The text is left without a trailing separator here, unlike in the two other outcomes, and
    // the table checks this through folder_after.
    case platform::EntryLookup::kOtherFailure:
      return 0;
    case platform::EntryLookup::kFound:
      break;
  }
  folder.Push('\\');
  // Reads folder when called, so it must not be used before the backslash is pushed.
  auto name = [&](std::uint32_t n) { return folder + text::IntText(static_cast<std::uint16_t>(n)) + ".msg"; };
  std::optional<std::uint16_t> lastread = ReadLastRead(fs, folder);
  std::uint16_t number = 0;
  if (lastread) {
    number = *lastread;
  } else {
    // Counts down and stops at the first hit. 0.msg is not asked about, because number 0 already
    // stands for no message found, and the count below then starts at 1.
    for (std::uint32_t n = 0xFFFF; n > 0 && number == 0; --n) {
      // A read-only message counts here although FileExists passes over it below: with 2.msg and a
      // read-only 4.msg the highest is 4 and the result 5.
      if (fs.LookupEntry(name(n)) == platform::EntryLookup::kFound && !fs.DirectoryExists(name(n))) {
        number = static_cast<std::uint16_t>(n);
      }
    }
  }
  // One try for each of the 65536 numbers. ++number wraps from 65535 to 0, so 0.msg is tried as
  // well, and a full folder still ends the loop.
  for (std::uint32_t tries = 0; tries <= 0xFFFF; ++tries) {
    ++number;
    if (!fs.FileExists(name(number))) return number;
  }
  return 0;
}

enum class Kind { kFile, kReadOnly, kFolder, kSpecial, kNotReadable };

struct File {
  std::string path;
  std::string bytes;
  Kind kind = Kind::kFile;
};

void Add(FakeFileSystem& fs, const File& f) {
  switch (f.kind) {
    case Kind::kFile: fs.AddFile(f.path, f.bytes); break;
    case Kind::kReadOnly: fs.AddFile(f.path, f.bytes, true); break;
    case Kind::kFolder: fs.AddFolder(f.path); break;
    case Kind::kSpecial: fs.AddSpecial(f.path); break;
    // The file is found by lookups and listings, but opening it fails, which gives a lastread that
    // is there without a number.
    case Kind::kNotReadable:
      fs.AddFile(f.path, f.bytes);
      fs.FailOpen(f.path, platform::DosError::kAccessDenied);
      break;
  }
}

struct NumberingCase {
  const char* name;
  std::vector<File> files;
  const char* folder;
  std::uint16_t number;
  const char* folder_after;
};

// A missing lastread counts as 0, and the first free number above lastread wins. With lastread 2
// and messages 1, 2 and 4 the answer is 3. Word(7, 1) is 263 and gives 264, the bytes after it
// being ignored. 65535 wraps to 0, which is no number, unless 0.msg exists and pushes the count on
// to 1.
const NumberingCase kNumberingCases[] = {
    {"no lastread", {{"C:\\MAIL\\IN\\1.msg", ""}, {"C:\\MAIL\\IN\\2.msg", ""}, {"C:\\MAIL\\IN\\3.msg", ""}},
     "C:\\MAIL\\IN", 4, "C:\\MAIL\\IN\\"},
    {"lastread above the files",
     {{"C:\\MAIL\\IN\\lastread", Word(10, 0)},
      {"C:\\MAIL\\IN\\1.msg", ""}, {"C:\\MAIL\\IN\\2.msg", ""}, {"C:\\MAIL\\IN\\3.msg", ""},
      {"C:\\MAIL\\IN\\4.msg", ""}, {"C:\\MAIL\\IN\\5.msg", ""}},
     "C:\\MAIL\\IN", 11, "C:\\MAIL\\IN\\"},
    {"gap above lastread is filled",
     {{"C:\\MAIL\\IN\\lastread", Word(2, 0)},
      {"C:\\MAIL\\IN\\1.msg", ""}, {"C:\\MAIL\\IN\\2.msg", ""}, {"C:\\MAIL\\IN\\4.msg", ""}},
     "C:\\MAIL\\IN", 3, "C:\\MAIL\\IN\\"},
    {"lastread 0, empty folder", {{"C:\\MAIL\\IN\\lastread", Word(0, 0)}}, "C:\\MAIL\\IN", 1, "C:\\MAIL\\IN\\"},
    {"lastread 65535 wraps to 0, no number",
     {{"C:\\MAIL\\IN\\lastread", Word(0xFF, 0xFF)}}, "C:\\MAIL\\IN", 0, "C:\\MAIL\\IN\\"},
    {"wrap goes on past an existing 0.msg",
     {{"C:\\MAIL\\IN\\lastread", Word(0xFF, 0xFF)}, {"C:\\MAIL\\IN\\0.msg", ""}}, "C:\\MAIL\\IN", 1,
     "C:\\MAIL\\IN\\"},
    {"only the first word of lastread counts",
     {{"C:\\MAIL\\IN\\lastread", Word(7, 1) + Word(9, 9)}}, "C:\\MAIL\\IN", 264, "C:\\MAIL\\IN\\"},
    {"numbers below lastread are never reused",
     {{"C:\\MAIL\\IN\\lastread", Word(5, 0)}, {"C:\\MAIL\\IN\\6.msg", ""}}, "C:\\MAIL\\IN", 7, "C:\\MAIL\\IN\\"},
    {"trailing backslash", {{"C:\\MAIL\\IN\\1.msg", ""}}, "C:\\MAIL\\IN\\", 2, "C:\\MAIL\\IN\\"},
    {"trailing slash counts as backslash", {{"/srv/mail/1.msg", ""}}, "/srv/mail/", 2, "/srv/mail\\"},
    {"read-only message counts as free",
     {{"C:\\MAIL\\IN\\1.msg", ""}, {"C:\\MAIL\\IN\\2.msg", "", Kind::kReadOnly}}, "C:\\MAIL\\IN", 2,
     "C:\\MAIL\\IN\\"},
    {"a read-only lastread is read",
     {{"C:\\MAIL\\IN\\lastread", Word(10, 0), Kind::kReadOnly}}, "C:\\MAIL\\IN", 11, "C:\\MAIL\\IN\\"},
    // A lastread there but unreadable: above every message, gaps left alone.
    {"a lastread folder counts the highest message",
     {{"C:\\MAIL\\IN\\LASTREAD", "", Kind::kFolder}, {"C:\\MAIL\\IN\\1.msg", ""}, {"C:\\MAIL\\IN\\9.msg", ""}},
     "C:\\MAIL\\IN", 10, "C:\\MAIL\\IN\\"},
    {"a lastread FIFO or device counts the highest message, in any letter case",
     {{"C:\\MAIL\\IN\\lastread", "", Kind::kSpecial}, {"C:\\MAIL\\IN\\3.msg", ""}, {"C:\\MAIL\\IN\\5.MSG", ""}},
     "C:\\MAIL\\IN", 6, "C:\\MAIL\\IN\\"},
    {"a lastread that may not be read counts the highest message",
     {{"C:\\MAIL\\IN\\lastread", Word(1, 0), Kind::kNotReadable}, {"C:\\MAIL\\IN\\12.msg", ""}},
     "C:\\MAIL\\IN", 13, "C:\\MAIL\\IN\\"},
    {"a read-only message is a message above which to go",
     {{"C:\\MAIL\\IN\\lastread", "", Kind::kSpecial}, {"C:\\MAIL\\IN\\2.msg", ""},
      {"C:\\MAIL\\IN\\4.msg", "", Kind::kReadOnly}},
     "C:\\MAIL\\IN", 5, "C:\\MAIL\\IN\\"},
    {"an unreadable lastread in a folder without messages", {{"C:\\MAIL\\IN\\lastread", "", Kind::kFolder}},
     "C:\\MAIL\\IN", 1, "C:\\MAIL\\IN\\"},
    {"an unreadable lastread below 65535.msg leaves no number",
     {{"C:\\MAIL\\IN\\lastread", "", Kind::kFolder}, {"C:\\MAIL\\IN\\65535.msg", ""}}, "C:\\MAIL\\IN", 0,
     "C:\\MAIL\\IN\\"},
    {"a plain file as folder is found", {{"C:\\MAIL\\IN", "x"}}, "C:\\MAIL\\IN", 1, "C:\\MAIL\\IN\\"},
    {"missing folder in an existing parent",
     {{"C:\\MAIL\\other.txt", ""}}, "C:\\MAIL\\IN", 1, "C:\\MAIL\\IN\\"},
    {"missing parent is no number", {}, "C:\\NOPE\\IN\\", 0, "C:\\NOPE\\IN"},
    {"empty folder text is no number", {}, "", 0, ""},
    {"names the probe cannot see are free",
     {{"C:\\MAIL\\IN\\01.msg", ""}, {"C:\\MAIL\\IN\\1.msgx", ""}, {"C:\\MAIL\\IN\\1msg", ""}},
     "C:\\MAIL\\IN", 1, "C:\\MAIL\\IN\\"},
    {"capital names are in use", {{"C:\\MAIL\\IN\\1.MSG", ""}, {"C:\\MAIL\\IN\\2.Msg", ""}},
     "C:\\MAIL\\IN", 3, "C:\\MAIL\\IN\\"},
};

TEST(ModelNextNumber, ProbesUpwardFromLastread) {
  for (const auto& c : kNumberingCases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    fs.AddFolder("C:\\MAIL\\IN");
    for (const File& f : c.files) Add(fs, f);
    ShortText folder = c.folder;
    EXPECT_EQ(c.number, ModelNextNumber(fs, folder));
    EXPECT_EQ(ShortText(c.folder_after), folder);
  }
}

// The run's memory of a folder must give what the model gives, whether the
// folder can be listed or not.
TEST(MessageNumbers, GivesWhatTheModelGives) {
  for (bool listing : {true, false}) {
    for (const auto& c : kNumberingCases) {
      SCOPED_TRACE(std::string(c.name) + (listing ? "" : ", folder not listable"));
      FakeFileSystem fs;
      if (!listing) fs.RefuseListing();
      fs.AddFolder("C:\\MAIL\\IN");
      // It matters where 7 is the answer or could pass for the highest: with lastread 5 and 6.msg
      // the result is still 7, and with an unreadable lastread and no messages it is 1, not 8.
      fs.AddFolder("C:\\MAIL\\IN\\7.msg");  // a folder of that name is no message
      for (const File& f : c.files) Add(fs, f);
      ShortText folder = c.folder;
      MessageNumbers numbers;
      EXPECT_EQ(c.number, numbers.Next(fs, folder));
      EXPECT_EQ(ShortText(c.folder_after), folder);
    }
  }
}

// The run hears once per folder that its lastread cannot be read, with the
// number counted in its place; a missing or readable one is nothing to tell.
TEST(MessageNumbers, TellsOnceAFolderWhoseLastreadCannotBeRead) {
  for (bool listing : {true, false}) {
    SCOPED_TRACE(listing ? "listed" : "not listable");
    FakeFileSystem fs;
    if (!listing) fs.RefuseListing();
    fs.AddFolder("C:\\IN");
    fs.AddFolder("C:\\IN\\LASTREAD");
    fs.AddFile("C:\\IN\\4.msg", "");
    fs.AddFolder("C:\\OUT");
    fs.AddFile("C:\\OUT\\lastread", Word(1, 0));
    fs.AddFolder("C:\\NONE");
    MessageNumbers numbers;
    std::vector<std::string> told;
    numbers.OnUnreadableLastRead([&](const ShortText& lastread, std::uint16_t highest) {
      told.push_back(lastread.str() + " " + std::to_string(highest));
    });
    for (const char* text : {"C:\\IN", "C:\\OUT", "C:\\NONE"}) {
      ShortText folder = text;
      // Next adds the backslash to folder before MarkUsed runs, and MarkUsed needs it, since its
      // key is the text as given. In C:\IN the highest is 4, so 5 is handed out and recorded.
      numbers.MarkUsed(folder, numbers.Next(fs, folder));
    }
    ShortText in = "c:\\in\\";
    // No 5.msg was written; 6 comes from MarkUsed having recorded 5. The other spelling of the
    // folder reaches the same entry.
    EXPECT_EQ(6, numbers.Next(fs, in)) << "above the message the run put there";
    EXPECT_EQ(std::vector<std::string>{"C:\\IN\\lastread 4"}, told);
  }
}

TEST(MessageNumbers, NumbersUsedByTheRunAreSkipped) {
  FakeFileSystem fs;
  fs.AddFolder("C:\\IN");
  fs.AddFile("C:\\IN\\lastread", Word(2, 0));
  fs.AddFile("C:\\IN\\4.msg", "");
  MessageNumbers numbers;
  std::vector<std::uint16_t> got;
  // lastread stays 2 throughout: first 3 is free, then 3 is used and 4.msg exists, so 5 follows,
  // then 6. No files are written, so it is MarkUsed that keeps 3 and 5 from coming back.
  for (int i = 0; i < 3; ++i) {
    ShortText folder = "C:\\IN";
    std::uint16_t number = numbers.Next(fs, folder);
    got.push_back(number);
    numbers.MarkUsed(folder, number);
  }
  EXPECT_EQ((std::vector<std::uint16_t>{3, 5, 6}), got);
}

TEST(MessageNumbers, NumberTakenMeanwhileGoesOnUpward) {
  FakeFileSystem fs;
  fs.AddFolder("C:\\IN");
  MessageNumbers numbers;
  ShortText folder = "C:\\IN";
  ASSERT_EQ(1, numbers.Next(fs, folder));
  // Another program writes 1 and 2 after the folder was read.
  fs.AddFile("C:\\IN\\1.msg", "");
  fs.AddFile("C:\\IN\\2.msg", "");
  EXPECT_EQ(1, numbers.Next(fs, folder)) << "the folder is read once";
  // 2.msg exists by now, but the remembered listing does not show it. A caller learns of it when
  // putting the message in place, and then asks again with 2 as the taken number.
  EXPECT_EQ(2, numbers.NextAfterTaken(fs, folder, 1));
  EXPECT_EQ(3, numbers.NextAfterTaken(fs, folder, 2));
  // Counting starts again from the missing lastread, and 1 and 2 are passed over because
  // NextAfterTaken marked them.
  EXPECT_EQ(3, numbers.Next(fs, folder));
}

TEST(MessageNumbers, LastreadIsReadForEveryMessage) {
  FakeFileSystem fs;
  fs.AddFolder("C:\\IN");
  // The file must be there at the first call: a folder listed without a lastread is not searched
  // for one again. What is remembered is that it exists, not the number in it.
  fs.AddFile("C:\\IN\\LASTREAD", Word(2, 0));
  MessageNumbers numbers;
  ShortText folder = "C:\\IN";
  EXPECT_EQ(3, numbers.Next(fs, folder));
  fs.AddFile("C:\\IN\\LASTREAD", Word(7, 0));
  EXPECT_EQ(8, numbers.Next(fs, folder));
}

TEST(MessageNumbers, FoldersAreKeptApartAndIgnoreLetterCase) {
  FakeFileSystem fs;
  fs.AddFolder("C:\\IN");
  fs.AddFolder("C:\\OUT");
  fs.AddFile("C:\\OUT\\1.msg", "");
  MessageNumbers numbers;
  ShortText in = "C:\\IN", out = "c:\\out\\";
  EXPECT_EQ(1, numbers.Next(fs, in));
  numbers.MarkUsed(in, 1);
  EXPECT_EQ(2, numbers.Next(fs, out));
  // No 1.msg was written to this folder, so the answer 2 shows that both spellings share one
  // entry.
  ShortText in_again = "c:\\in";
  EXPECT_EQ(2, numbers.Next(fs, in_again));
}

TEST(MessageNumbers, FullFolderHasNoNumber) {
  for (bool listing : {true, false}) {
    SCOPED_TRACE(listing ? "listed" : "not listable");
    FakeFileSystem fs;
    if (!listing) fs.RefuseListing();
    fs.AddFolder("M");
    // 0.msg belongs to a full folder too. Counting from 0 tries 1 to 65535 and then 0, which makes
    // 65536 names, and gives up after that.
    for (unsigned n = 0; n <= 0xFFFF; ++n) fs.AddFile("M\\" + std::to_string(n) + ".msg", "");
    ShortText folder = "M";
    EXPECT_EQ(0, MessageNumbers().Next(fs, folder));
  }
}

TEST(ReadLastRead, ShortFileOrFailedReadStopsTheRun) {
  using platform::DosError;
  const struct {
    const char* name;
    std::string bytes;
    DosError read_failure;
    DosError close_failure;
    // A lastread of one byte takes two reads: the first gets the byte, the second gets none, and
    // that becomes kReadPastEnd. A failed close counts even though both bytes have been read by
    // then.
    DosError code;
    const char* operation;
  } kCases[] = {
      {"empty file", "", DosError::kNone, DosError::kNone, DosError::kReadPastEnd, "reading"},
      {"one byte", "\x07", DosError::kNone, DosError::kNone, DosError::kReadPastEnd, "reading"},
      {"read fails", Word(1, 0), DosError::kDiskWriteError, DosError::kNone, DosError::kDiskWriteError, "reading"},
      {"close fails", Word(1, 0), DosError::kNone, DosError::kFileNotOpen, DosError::kFileNotOpen, "closing"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    fs.AddFile("C:\\IN\\lastread", c.bytes);
    if (c.read_failure != DosError::kNone) fs.FailRead("C:\\IN\\lastread", c.read_failure);
    if (c.close_failure != DosError::kNone) fs.FailClose("C:\\IN\\lastread", c.close_failure);
    try {
      ReadLastRead(fs, "C:\\IN\\");
      ADD_FAILURE() << "no IoFailure";
    } catch (const platform::IoFailure& failure) {
      EXPECT_EQ(c.code, failure.code);
      EXPECT_EQ(c.operation, failure.operation);
      EXPECT_EQ("C:\\IN\\lastread", failure.path);
    }
  }
}

// Only a lastread that is not there counts as 0; one that is there but does
// not open is no number at all, and is never read.
TEST(ReadLastRead, MissingIsZeroAndUnreadableIsNoNumber) {
  const struct {
    const char* name;
    File lastread;
    // A plain 0 and std::nullopt are different answers: 0 lets the count start at 1, while nothing
    // makes the numbering look for the highest message instead.
    std::optional<std::uint16_t> number;
  } kCases[] = {
      {"none there", {"C:\\IN\\other", ""}, 0},
      {"a file", {"C:\\IN\\LastRead", Word(7, 1)}, 263},
      {"a read-only file", {"C:\\IN\\lastread", Word(7, 0), Kind::kReadOnly}, 7},
      {"a folder", {"C:\\IN\\LASTREAD", "", Kind::kFolder}, std::nullopt},
      {"a FIFO or device", {"C:\\IN\\lastread", "", Kind::kSpecial}, std::nullopt},
      {"no read permission", {"C:\\IN\\lastread", Word(7, 0), Kind::kNotReadable}, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    fs.AddFolder("C:\\IN");
    Add(fs, c.lastread);
    EXPECT_EQ(c.number, ReadLastRead(fs, "C:\\IN\\"));
  }
}

}  // namespace
}  // namespace wfy::netmail
