#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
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

// Hands the bytes out in reads of random sizes, the way a pipe or a slow disk
// may, so that the reader's buffer ends at every position.
class DribblingInput : public InputFile {
 public:
  DribblingInput(std::string_view bytes, std::uint32_t seed, std::size_t most) : bytes_(bytes), random_(seed), most_(most) {}
  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    std::size_t n = std::min({size, bytes_.size() - pos_, std::uniform_int_distribution<std::size_t>(1, most_)(random_)});
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    *got = n;
    return IoStatus();
  }
  IoStatus Close() override { return IoStatus(); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::mt19937 random_;
  std::size_t most_;
};

// The lines that SkipToLineStartingWith("---") finds, as ReadLine reads them.
std::vector<std::string> SeparatorLines(std::string_view bytes) {
  testing::FakeFileSystem fs;
  fs.AddFile("T.TXT", bytes);
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT");
  std::vector<std::string> found;
  while (reader.SkipToLineStartingWith("---")) found.push_back(reader.ReadLine().str());
  EXPECT_TRUE(reader.AtEnd());
  return found;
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
      {"Ctrl-Z at the end ends the file", "A\r\n\x1A", {"A"}},
      {"Ctrl-Z right after the last line", "A\x1A", {"A"}},
      {"end mark of Ctrl-Z, CR and LF", "A\r\n\x1A\r\n\x1A\x1A\r\n", {"A"}},
      {"line ends before the mark stay", "A\r\r\x1A", {"A", ""}},
      {"Ctrl-Z followed by text is text", "A\r\n\x1A" "B\r\n", {"A", "\x1A" "B"}},
      {"Ctrl-Z inside a line", "AB\x1A" "CD\r\nE", {"AB\x1A" "CD", "E"}},
      {"Ctrl-Z and line ends before text", "A\x1A\r\n\x1A\nB", {"A\x1A", "\x1A\nB"}},
      {"empty file has no lines", "", {}},
      {"file of Ctrl-Z only", "\x1A\x1A", {}},
      {"file starting with Ctrl-Z", "\x1A" "A", {"\x1A" "A"}},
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

TEST(DosTextReader, FindsSeparatorLinesWhereverTheBufferSplitsThem) {
  const std::string long_tail(300, 'y');
  const struct {
    const char* name;
    std::string tail;  // follows a line of padding
    std::vector<std::string> found;
  } kCases[] = {
      {"after CR LF", "\r\n--- a\r\n", {"--- a"}},
      {"after CR alone", "\r--- a", {"--- a"}},
      {"after a lone LF: text", "\n--- a\r\n", {}},
      {"after CR then CR LF", "\r\r\n--- a", {"--- a"}},
      {"after LF then CR", "\n\r--- a", {"--- a"}},
      {"after CR LF then LF: text", "\r\n\n--- a", {}},
      {"LF-only lines", "\n---\n---\n", {}},
      {"two dashes are no separator", "\r--\r\n-\r\n--", {}},
      {"dashes inside a line", "\ra---b\r\n-- -\r\n", {}},
      {"Ctrl-Z inside the dashes", "\r--\x1A-\r\n--- b", {"--- b"}},
      {"Ctrl-Z right after the dashes", "\r---\x1A\r\n--- b", {"---\x1A", "--- b"}},
      {"Ctrl-Z before the line start", "\x1A\r--- b", {"--- b"}},
      {"dashes behind the end mark", "\r---\r\n\x1A\r\n", {"---"}},
      {"dashes cut by the file end", "\r--", {}},
      {"dashes as the last bytes", "\r---", {"---"}},
      {"line of 255, then dashes: rest of the line", "\r" + std::string(255, 'a') + "---b\r--- c", {"--- c"}},
      {"long separator keeps 255", "\r---" + long_tail + "\r\n--- c", {("---" + long_tail).substr(0, 255), "--- c"}},
  };
  // Paddings that put each tail at the file start, and across the first and
  // the second fill of the buffer at every offset.
  std::vector<std::size_t> paddings = {0, 1, 2};
  for (std::size_t base : {std::size_t{65536}, std::size_t{131070}}) {
    for (std::size_t pad = base - 20; pad <= base + 2; ++pad) paddings.push_back(pad);
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (std::size_t pad : paddings) {
      SCOPED_TRACE(pad);
      EXPECT_EQ(c.found, SeparatorLines(std::string(pad, 'x') + c.tail));
    }
  }
}

TEST(DosTextReader, TheSearchStartsWithTheCurrentPosition) {
  EXPECT_EQ((std::vector<std::string>{"---a", "---b"}), SeparatorLines("---a\r---b"));
  EXPECT_EQ((std::vector<std::string>{"---"}), SeparatorLines("\r\n---"));
  EXPECT_EQ(std::vector<std::string>{}, SeparatorLines("\n---"));
  // After a piece of a long line the rest of that line counts as a line.
  testing::FakeFileSystem fs;
  fs.AddFile("T.TXT", std::string(255, 'a') + "---rest\r\nnext\r\n");
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT");
  reader.ReadPiece();
  ASSERT_TRUE(reader.SkipToLineStartingWith("---"));
  EXPECT_EQ("---rest", reader.ReadLine().str());
}

// The reference: the file cut into whole lines by the DOS rules, then walked
// line by line.
class LineModel {
 public:
  explicit LineModel(std::string_view bytes) {
    // The end mark: a Ctrl-Z with nothing but Ctrl-Z, CR and LF after it.
    std::size_t tail = bytes.find_last_not_of("\x1A\r\n");
    tail = tail == std::string_view::npos ? 0 : tail + 1;
    bytes = bytes.substr(0, bytes.find(kCtrlZ, tail));
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t cr = bytes.find('\r', at);
      if (cr == std::string_view::npos) cr = bytes.size();
      lines_.emplace_back(bytes.substr(at, cr - at));
      at = cr + 1;
      if (at < bytes.size() && bytes[at] == '\n') ++at;
    }
  }
  bool AtEnd() const { return line_ == lines_.size(); }
  std::string ReadLine() {
    if (AtEnd()) return "";
    std::string line = lines_[line_].substr(offset_, 255);
    ++line_;
    offset_ = 0;
    return line;
  }
  std::string ReadPiece() {
    if (AtEnd()) return "";
    std::string piece = lines_[line_].substr(offset_, 255);
    offset_ += piece.size();
    if (offset_ == lines_[line_].size()) {
      ++line_;
      offset_ = 0;
    }
    return piece;
  }
  bool SkipTo(std::string_view prefix) {
    for (; !AtEnd(); ++line_, offset_ = 0) {
      if (std::string_view(lines_[line_]).substr(offset_).starts_with(prefix)) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t line_ = 0;
  std::size_t offset_ = 0;  // where a piece of a long line left off
};

// Random files of dashes, line ends, Ctrl-Z and long lines, read in random
// chunks by random steps: the reader and the line-by-line reference agree.
TEST(DosTextReader, BulkSearchAgreesWithLineByLineReading) {
  const std::vector<std::string> kTokens = {"---", "-", "--", "\r", "\n", "\r\n", "\r\n", "a", "text ", "--- x"};
  std::mt19937 random(20261216);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    const std::size_t tokens = round % 50 == 0 ? 40000 : below(300);
    for (std::size_t i = 0; i < tokens; ++i) {
      std::size_t roll = below(1000);
      if (roll < 3) bytes += kCtrlZ;
      else if (roll < 10) bytes += std::string(250 + below(20), 'L');
      else bytes += kTokens[below(kTokens.size())];
    }
    // Half the files close with an end mark of Ctrl-Z, CR and LF bytes.
    if (round % 2 == 1) {
      for (std::size_t i = below(6); i > 0; --i) bytes += std::string("\x1A\r\n").substr(below(3), 1);
      bytes += kCtrlZ;
    }
    DribblingInput input(bytes, static_cast<std::uint32_t>(round), round % 3 == 0 ? 7 : 70000);
    DosTextReader reader(input, "T.TXT");
    LineModel model(bytes);
    for (int step = 0; !model.AtEnd() || !reader.AtEnd(); ++step) {
      SCOPED_TRACE(step);
      ASSERT_EQ(model.AtEnd(), reader.AtEnd());
      std::size_t roll = below(10);
      if (roll < 6) {
        ASSERT_EQ(model.SkipTo("---"), reader.SkipToLineStartingWith("---"));
      } else if (roll < 9) {
        ASSERT_EQ(model.ReadLine(), reader.ReadLine().str());
      } else {
        ASSERT_EQ(model.ReadPiece(), reader.ReadPiece().str());
      }
    }
  }
}

TEST(DosTextReader, CtrlZIsTextUnlessOnlyTheEndMarkFollowsWhereverItFalls) {
  // Around the first and second refill, and a mark longer than the buffer.
  for (std::size_t at : {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{70000}}) {
    SCOPED_TRACE(at);
    const std::string before(at, 'a');
    const std::string long_mark(200000, '\x1A');
    const struct {
      const char* name;
      std::string tail;
      std::vector<std::string> found;
    } kCases[] = {
        {"text after Ctrl-Z", "\x1A\r\n--- b\r\n", {"--- b"}},
        {"end mark only", "\x1A\r\n--- b\r\n\x1A\r\n\x1A", {"--- b"}},
        {"long end mark", "\r\n--- b\r\n" + long_mark, {"--- b"}},
        {"long run of Ctrl-Z, then text", "\r\n" + long_mark + "\r--- c", {"--- c"}},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      const std::string bytes = before + c.tail;
      EXPECT_EQ(c.found, SeparatorLines(bytes));
      DribblingInput input(bytes, 7, 4000);
      DosTextReader reader(input, "T.TXT");
      std::vector<std::string> found;
      while (reader.SkipToLineStartingWith("---")) found.push_back(reader.ReadLine().str());
      EXPECT_EQ(c.found, found);
    }
  }
}

TEST(DosTextReader, NextBytesAreLooksWithoutConsuming) {
  testing::FakeFileSystem fs;
  fs.AddFile("T.TXT", "--x\r\n--- a\r\n--");
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT");
  EXPECT_FALSE(reader.NextBytesAre("---"));
  EXPECT_EQ("--x", reader.ReadLine().str());
  EXPECT_TRUE(reader.NextBytesAre("---"));
  EXPECT_EQ("--- a", reader.ReadLine().str());
  EXPECT_FALSE(reader.NextBytesAre("---"));  // the file ends first
  EXPECT_EQ("--", reader.ReadLine().str());
}

TEST(DosTextReader, PiecesTellWhereTheLineEnds) {
  testing::FakeFileSystem fs;
  fs.AddFile("T.TXT", std::string(255, 'a') + "\r\n" + std::string(256, 'b') + "\r\n\r\nz");
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT");
  const std::vector<std::pair<std::size_t, bool>> kPieces = {{255, true}, {255, false}, {1, true}, {0, true}, {1, true}};
  for (const auto& [size, done] : kPieces) {
    bool line_done = !done;
    EXPECT_EQ(size, reader.ReadPiece(&line_done).size());
    EXPECT_EQ(done, line_done);
  }
  EXPECT_TRUE(reader.AtEnd());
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
