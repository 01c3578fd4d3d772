#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io_failure.h"
#include "support/fake_host.h"

namespace wfy::platform {
namespace {

std::vector<std::string> ReadAllLines(std::string_view bytes) {
  testing::FakeFileSystem fs;
  fs.AddFile("T.TXT", bytes);
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT");
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine().str());
  return lines;
}

TEST(DosTextReader, SplitsLinesTheDosWay) {
  const std::string long_line = std::string(255, 'a') + std::string(45, 'b');
  const struct {
    const char* name;
    std::string in;
    std::vector<std::string> out;
  } kCases[] = {
      {"CR LF ends a line", "A\r\nB\r\n", {"A", "B"}},
      {"CR alone ends a line", "A\rB", {"A", "B"}},
      {"lone LF is text", "A\nB\r\nC", {"A\nB", "C"}},
      {"LF-only file is one line", "A\nB\nC\n", {"A\nB\nC\n"}},
      {"CR CR gives an empty line", "A\r\rB", {"A", "", "B"}},
      {"Ctrl-Z ends the file", "A\r\n\x1A" "B\r\n", {"A"}},
      {"Ctrl-Z inside a line", "AB\x1A" "CD\r\nE", {"AB"}},
      {"empty file has no lines", "", {}},
      {"file starting with Ctrl-Z", "\x1A" "A", {}},
      {"last line without line end", "A\r\nB", {"A", "B"}},
      {"long line keeps 255, rest skipped", long_line + "\r\nnext", {std::string(255, 'a'), "next"}},
      {"line of exactly 255", std::string(255, 'c') + "\r\nX", {std::string(255, 'c'), "X"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.out, ReadAllLines(c.in));
  }
}

TEST(DosTextReader, PiecesSplitLongLinesWithoutLosingBytes) {
  testing::FakeFileSystem fs;
  std::string line(600, 'x');
  line[255] = '1';
  line[510] = '2';
  fs.AddFile("T.TXT", line + "\r\nnext\r\n");
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT");
  EXPECT_EQ(line.substr(0, 255), reader.ReadPiece().str());
  EXPECT_EQ(line.substr(255, 255), reader.ReadPiece().str());
  EXPECT_EQ(line.substr(510), reader.ReadPiece().str());
  EXPECT_EQ("next", reader.ReadPiece().str());
  EXPECT_TRUE(reader.AtEnd());
}

TEST(DosTextReader, LinesCrossingTheBufferStayWhole) {
  // Longer than the reader's buffer, so lines straddle refills.
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 20000; ++i) {
    std::string line = "line " + std::to_string(i) + std::string(i % 7, '.');
    bytes += line + "\r\n";
    expected.push_back(line);
  }
  EXPECT_EQ(expected, ReadAllLines(bytes));
}

TEST(DosTextReader, SkipsToTheNextLineWithAPrefixAcrossRefills) {
  // Lines of every length, so that line starts fall on every offset of the
  // reader's buffer, with a separator line now and then.
  std::string bytes;
  std::vector<std::string> separators;
  for (int i = 0; i < 30000; ++i) {
    std::string line = i % 97 == 0 ? "--- " + std::to_string(i) : std::string(i % 13, 'x') + "-" + std::to_string(i);
    if (i % 97 == 0) separators.push_back(line);
    bytes += line + (i % 5 == 0 ? "\r" : "\r\n");
  }
  bytes += "a--- not at a line start\r\n--\r\n-\n---lone LF keeps this in the line\r\n";
  testing::FakeFileSystem fs;
  fs.AddFile("T.TXT", bytes);
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT");
  std::vector<std::string> found;
  while (reader.SkipToLineStartingWith("---")) found.push_back(reader.ReadLine().str());
  EXPECT_EQ(separators, found);
  EXPECT_TRUE(reader.AtEnd());
}

TEST(DosTextReader, CtrlZEndsTheFileWhereverItFalls) {
  for (std::size_t at : {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{70000}}) {
    SCOPED_TRACE(at);
    std::string bytes(at, 'a');
    bytes += "\x1A---\r\nafter the end\r\n";
    testing::FakeFileSystem fs;
    fs.AddFile("T.TXT", bytes);
    auto file = OpenForReading(fs, "T.TXT");
    DosTextReader reader(*file, "T.TXT");
    EXPECT_FALSE(reader.SkipToLineStartingWith("---"));
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST(DosTextReader, ReadFailureIsAnIoStopNamingThePath) {
  testing::FakeFileSystem fs;
  fs.AddFile("C:\\LOG\\CHAT.LOG", "A\r\n");
  fs.FailRead("C:\\LOG\\CHAT.LOG", DosError::kDiskWriteError);
  auto file = OpenForReading(fs, "C:\\LOG\\CHAT.LOG");
  DosTextReader reader(*file, "C:\\LOG\\CHAT.LOG");
  try {
    reader.ReadLine();
    FAIL() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(DosError::kDiskWriteError, failure.code);
    EXPECT_EQ("C:\\LOG\\CHAT.LOG", failure.path);
  }
}

TEST(DosTextReader, OpeningAMissingFileIsAnIoStop) {
  testing::FakeFileSystem fs;
  try {
    OpenForReading(fs, "NOPE.TXT");
    FAIL() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(DosError::kFileNotFound, failure.code);
    EXPECT_EQ("I/O error 2 (file not found) opening NOPE.TXT", IoFailureLine(failure));
  }
}

}  // namespace
}  // namespace wfy::platform
