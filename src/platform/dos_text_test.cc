#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/io_failure.h"
#include "platform/host_file_system.h"
#include "support/chat_log_model.h"
#include "support/fake_host.h"

namespace wfy::platform {
namespace {

std::vector<std::string> ReadAllLines(std::string_view bytes) {
  support::FakeFileSystem fs;
  fs.AddFile("T.TXT", bytes);
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT");
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine().str());
  return lines;
}

// Runs `check` with each line search the processor has, then goes back to
// the default one.
void ForEachLineSearch(const std::function<void()>& check) {
  const std::vector<LineSearch> searches = AvailableLineSearches();
  for (LineSearch search : searches) {
    SCOPED_TRACE("line search " + std::to_string(static_cast<int>(search)));
    UseLineSearch(search);
    check();
  }
  UseLineSearch(searches.back());
}

// A file in the host's temporary folder, read through the host's own file
// system; removed at the end.
class HostFile {
 public:
  explicit HostFile(std::string_view bytes) {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("wfy-dos-text-" + std::to_string(random()) + "-" + std::to_string(random()) + ".txt");
    Write(bytes, std::ios::trunc);
  }
  ~HostFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  /// Opens the file for reading as the program does.
  std::unique_ptr<InputFile> Open() { return OpenForReading(*files_, ShortText(path_.string())); }
  std::string text() const { return path_.string(); }
  void Append(std::string_view bytes) { Write(bytes, std::ios::app); }
  void CutTo(std::size_t size) { std::filesystem::resize_file(path_, size); }

 private:
  void Write(std::string_view bytes, std::ios::openmode mode) {
    std::ofstream out(path_, std::ios::binary | mode);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path path_;
  std::unique_ptr<FileSystem> files_ = MakeHostFileSystem();
};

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
std::vector<std::string> SeparatorLines(std::string_view bytes,
                                        std::size_t buffer_size = DosTextReader::kBufferSize) {
  support::FakeFileSystem fs;
  fs.AddFile("T.TXT", bytes);
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT", buffer_size);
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
      {"LF alone ends a line", "A\nB\r\nC", {"A", "B", "C"}},
      {"LF-only file", "A\nB\nC\n", {"A", "B", "C"}},
      {"LF LF gives an empty line", "A\n\nB", {"A", "", "B"}},
      {"LF CR is two line ends", "A\n\rB", {"A", "", "B"}},
      {"CR CR LF is a CR, then CR LF", "A\r\r\nB", {"A", "", "B"}},
      {"CR LF LF is CR LF, then LF", "A\r\n\nB", {"A", "", "B"}},
      {"mixed line ends", "A\r\nB\nC\rD\n\r\nE\r", {"A", "B", "C", "D", "", "E"}},
      {"CR CR gives an empty line", "A\r\rB", {"A", "", "B"}},
      {"Ctrl-Z at the end ends the file", "A\r\n\x1A", {"A"}},
      {"Ctrl-Z right after the last line", "A\x1A", {"A"}},
      {"end mark of Ctrl-Z, CR and LF", "A\r\n\x1A\r\n\x1A\x1A\r\n", {"A"}},
      {"end mark after LF line ends", "A\nB\n\x1A\n\x1A", {"A", "B"}},
      {"line ends before the mark stay", "A\r\r\x1A", {"A", ""}},
      {"Ctrl-Z at a line start is no part of it", "A\r\n\x1A" "B\r\n", {"A", "B"}},
      {"run of Ctrl-Z at a line start", "A\r\n\x1A\x1A\x1A" "B", {"A", "B"}},
      {"Ctrl-Z at a line start after a lone LF", "A\n\x1A" "B", {"A", "B"}},
      {"Ctrl-Z at a line start after a lone CR", "A\r\x1A\x1A" "B", {"A", "B"}},
      {"line of Ctrl-Z only is empty", "A\r\n\x1A\x1A\r\nB", {"A", "", "B"}},
      {"Ctrl-Z between CR and LF: two line ends", "A\r\x1A\nB", {"A", "", "B"}},
      {"header appended after the mark", "end of chat\r\n\x1A--- 15/06 08:00 Chat\r\n\x1A",
       {"end of chat", "--- 15/06 08:00 Chat"}},
      {"Ctrl-Z inside a line", "AB\x1A" "CD\r\nE", {"AB\x1A" "CD", "E"}},
      {"Ctrl-Z after a line start's run is text", "\x1A" "A\x1A" "B\r\n\x1A\x1A" "C\x1A", {"A\x1A" "B", "C"}},
      {"Ctrl-Z ending a line, then at a line start", "A\x1A\r\n\x1A\nB", {"A\x1A", "", "B"}},
      {"empty file has no lines", "", {}},
      {"file of Ctrl-Z only", "\x1A\x1A", {}},
      {"file starting with Ctrl-Z", "\x1A\x1A" "A", {"A"}},
      {"last line without line end", "A\r\nB", {"A", "B"}},
      {"long line keeps 255, rest skipped", long_line + "\r\nnext", {std::string(255, 'a'), "next"}},
      {"long line ended by LF", long_line + "\nnext", {std::string(255, 'a'), "next"}},
      {"line of exactly 255", std::string(255, 'c') + "\r\nX", {std::string(255, 'c'), "X"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.out, ReadAllLines(c.in));
  }
}

TEST(DosTextReader, PiecesSplitLongLinesWithoutLosingBytes) {
  support::FakeFileSystem fs;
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
  for (int i = 0; bytes.size() < 2 * DosTextReader::kBufferSize; ++i) {
    std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), '.');
    bytes += line + "\r\n";
    expected.push_back(line);
  }
  EXPECT_EQ(expected, ReadAllLines(bytes));
}

TEST(DosTextReader, SkipsToTheNextLineWithAPrefixAcrossRefills) {
  // Lines of every length, so that line starts fall on every offset of the
  // reader's buffer, with a separator line now and then, some behind Ctrl-Z
  // bytes; every kind of line end.
  const char* const kLineEnds[] = {"\r\n", "\r", "\n", "\r\n", "\n\r"};
  std::string bytes;
  std::vector<std::string> separators;
  for (int i = 0; bytes.size() < 2 * DosTextReader::kBufferSize; ++i) {
    std::string line = i % 97 == 0 ? "--- " + std::to_string(i) : std::string(static_cast<std::size_t>(i % 13), 'x') + "-" + std::to_string(i);
    if (i % 97 == 0) separators.push_back(line);
    if (i % 97 == 0 && i % 3 == 1) line = std::string(static_cast<std::size_t>(1 + i % 4), '\x1A') + line;
    bytes += line + kLineEnds[i % 5];
  }
  bytes += "a--- not at a line start\r\n--\r\n-\n---after a lone LF\r\nb\x1A---\r\n";
  separators.push_back("---after a lone LF");
  ForEachLineSearch([&] {
    support::FakeFileSystem fs;
    fs.AddFile("T.TXT", bytes);
    auto file = OpenForReading(fs, "T.TXT");
    DosTextReader reader(*file, "T.TXT");
    std::vector<std::string> found;
    while (reader.SkipToLineStartingWith("---")) found.push_back(reader.ReadLine().str());
    EXPECT_EQ(separators, found);
    EXPECT_TRUE(reader.AtEnd());
  });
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
      {"after a lone LF", "\n--- a\r\n", {"--- a"}},
      {"after CR then CR LF", "\r\r\n--- a", {"--- a"}},
      {"after LF then CR", "\n\r--- a", {"--- a"}},
      {"after CR LF then LF", "\r\n\n--- a", {"--- a"}},
      {"LF-only lines", "\n---\n--\n---\n", {"---", "---"}},
      {"two dashes are no separator", "\r--\r\n-\r\n--", {}},
      {"dashes inside a line", "\ra---b\r\n-- -\r\n", {}},
      {"Ctrl-Z inside the dashes", "\r--\x1A-\r\n--- b", {"--- b"}},
      {"Ctrl-Z right after the dashes", "\r---\x1A\r\n--- b", {"---\x1A", "--- b"}},
      {"Ctrl-Z before the line end", "\x1A\r--- b", {"--- b"}},
      {"Ctrl-Z at the line start", "\r\n\x1A--- b\r\n", {"--- b"}},
      {"run of Ctrl-Z at the line start", "\r\n\x1A\x1A\x1A--- b", {"--- b"}},
      {"long run of Ctrl-Z at the line start", "\r\n" + std::string(40, '\x1A') + "--- b\r\n", {"--- b"}},
      {"Ctrl-Z at the line start after a lone LF", "\n\x1A--- b", {"--- b"}},
      {"Ctrl-Z at the line start after a lone CR", "\r\x1A\x1A--- b", {"--- b"}},
      {"Ctrl-Z after the line's text is text", "\ra\x1A--- b\r\na\x1A\x1A---\r\n", {}},
      {"Ctrl-Z ending a line, then at a line start", "\x1A\r\n\x1A---", {"---"}},
      {"line of Ctrl-Z only", "\r\n\x1A\x1A\n--- b", {"--- b"}},
      {"header after the end line and a mark", "\r\n--- 14/06 20:09 end of chat\r\n\x1A--- 15/06 08:00 Chat\r\n\x1A",
       {"--- 14/06 20:09 end of chat", "--- 15/06 08:00 Chat"}},
      {"Ctrl-Z at the line start, dashes cut by the file end", "\r\n\x1A--", {}},
      {"dashes behind the end mark", "\r---\r\n\x1A\r\n", {"---"}},
      {"dashes cut by the file end", "\r--", {}},
      {"dashes as the last bytes", "\r---", {"---"}},
      {"line of 255, then dashes: rest of the line", "\r" + std::string(255, 'a') + "---b\r--- c", {"--- c"}},
      {"long separator keeps 255", "\r---" + long_tail + "\r\n--- c", {("---" + long_tail).substr(0, 255), "--- c"}},
  };
  // Paddings that put each tail at the file start, and across the first and
  // the second fill of the buffer at every offset (the second starts with the
  // last byte of the first).
  auto check = [&](std::size_t buffer) {
    SCOPED_TRACE(buffer);
    std::vector<std::size_t> paddings = {0, 1, 2};
    for (std::size_t base : {buffer, 2 * buffer - 1}) {
      for (std::size_t pad = base - 20; pad <= base + 2; ++pad) paddings.push_back(pad);
    }
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      for (std::size_t pad : paddings) {
        SCOPED_TRACE(pad);
        EXPECT_EQ(c.found, SeparatorLines(std::string(pad, 'x') + c.tail, buffer));
      }
    }
  };
  // Every line search through a small buffer; the usual buffer with the
  // search a run uses.
  ForEachLineSearch([&] { check(4096); });
  check(DosTextReader::kBufferSize);
}

TEST(DosTextReader, PassesOverLinesWhoseFieldDiffersInPlace) {
  const struct {
    const char* name;
    std::string tail;  // follows a line of padding
    const char* day;
    std::vector<std::string> found;
  } kCases[] = {
      {"the day's header", "\r\n--- 14/06 09:15 Chat\r\n", "14/06", {"--- 14/06 09:15 Chat"}},
      {"another day", "\r\n--- 13/06 09:15 Chat\r\n--- 14/07 x\r\n", "14/06", {}},
      {"only the field counts", "\r\n--- 14/06\r\n--- 14/06 end\r\n---x14/06\r\n---14/06\r\n", "14/06",
       {"--- 14/06", "--- 14/06 end", "---x14/06"}},
      {"the field as the last bytes", "\r--- 14/06", "14/06", {"--- 14/06"}},
      {"the file ends inside the field", "\r--- 14/0", "14/06", {}},
      {"a loose day matches a short line", "\r--- 14/6\r\n--- 14/60\r\n--- 14/6", "14/6", {"--- 14/6", "--- 14/6"}},
      {"the line ends inside the field", "\r--- 14/0\r6\r\n", "14/06", {}},
      {"a lone LF ends the line inside the field", "\r--- 14/0\n6\r\n--- 14/0\n", "14/0", {"--- 14/0", "--- 14/0"}},
      {"the line ends before the field", "\r---\r14/06\r\n", "14/06", {}},
      {"an empty day matches lines ending before it", "\r--- \r\n---\r--- 1\r\n", "", {"--- ", "---"}},
      {"a lone LF starts a line", "\n--- 14/06\n--- 13/06\n", "14/06", {"--- 14/06"}},
      {"the day's header behind Ctrl-Z", "\r\n--- 14/06 20:09 end\r\n\x1A\x1A--- 15/06 08:00\n", "15/06",
       {"--- 15/06 08:00"}},
      {"Ctrl-Z inside a line before dashes", "\ra\x1A--- 14/06\r\n", "14/06", {}},
      {"Ctrl-Z inside the field is text", "\r--- 14/\x1A" "6\r\n--- 14/06", "14/06", {"--- 14/06"}},
      {"the end mark cuts the field", "\r--- 14/0\x1A\r\n", "14/0", {"--- 14/0"}},
      {"a long header keeps 255", "\r--- 14/06 " + std::string(300, 'z') + "\r\n", "14/06",
       {"--- 14/06 " + std::string(245, 'z')}},
  };
  // At the file start, and across the first refill at every offset.
  auto check = [&](std::size_t buffer) {
    SCOPED_TRACE(buffer);
    std::vector<std::size_t> paddings = {0, 1, 2};
    for (std::size_t pad = buffer - 20; pad <= buffer + 2; ++pad) paddings.push_back(pad);
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      for (std::size_t pad : paddings) {
        SCOPED_TRACE(pad);
        support::FakeFileSystem fs;
        fs.AddFile("T.TXT", std::string(pad, 'x') + c.tail);
        auto file = OpenForReading(fs, "T.TXT");
        DosTextReader reader(*file, "T.TXT", buffer);
        std::vector<std::string> found;
        while (reader.SkipToLineStartingWith("---", {4, 5}, c.day)) found.push_back(reader.ReadLine().str());
        EXPECT_EQ(c.found, found);
        EXPECT_TRUE(reader.AtEnd());
      }
    }
  };
  // Every line search through a small buffer; the usual buffer with the
  // search a run uses.
  ForEachLineSearch([&] { check(64); });
  check(DosTextReader::kBufferSize);
}

// The mailer appends whole lines to its log while a run may be reading it,
// and a sysop may cut the log short meanwhile: reading goes on to wherever
// the file ends, without an error.
TEST(DosTextReader, AFileThatGrowsOrIsCutWhileReadEndsWhereTheFileEnds) {
  std::string bytes;
  for (int i = 0; i < 400; ++i) bytes += "--- 14/06 line " + std::to_string(i) + "\r\n";
  const std::string more = "--- 14/06 appended\r\nlast\r\n";
  const std::size_t kBuffer = 64;  // small, so that reads follow the file closely
  auto read_rest = [](DosTextReader& reader, std::vector<std::string>& lines) {
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine().str());
  };

  {
    SCOPED_TRACE("grown");
    HostFile file(bytes);
    std::unique_ptr<InputFile> input = file.Open();
    DosTextReader reader(*input, file.text(), kBuffer);
    std::vector<std::string> lines;
    ASSERT_TRUE(reader.SkipToLineStartingWith("---", {4, 5}, "14/06"));
    lines.push_back(reader.ReadLine().str());
    file.Append(more);
    read_rest(reader, lines);
    EXPECT_EQ(ReadAllLines(bytes + more), lines);
    EXPECT_TRUE(input->Close().ok());
  }
  {
    SCOPED_TRACE("cut after the bytes read, inside a line");
    HostFile file(bytes);
    std::unique_ptr<InputFile> input = file.Open();
    DosTextReader reader(*input, file.text(), kBuffer);
    std::vector<std::string> lines;
    lines.push_back(reader.ReadLine().str());
    const std::size_t cut = bytes.size() / 2 + 7;
    file.CutTo(cut);
    read_rest(reader, lines);
    EXPECT_EQ(ReadAllLines(bytes.substr(0, cut)), lines);
    EXPECT_TRUE(input->Close().ok());
  }
  {
    SCOPED_TRACE("cut before the bytes read");
    HostFile file(bytes);
    std::unique_ptr<InputFile> input = file.Open();
    DosTextReader reader(*input, file.text(), kBuffer);
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(reader.SkipToLineStartingWith("---", {4, 5}, "14/06"));
      reader.Skip();
    }
    file.CutTo(10);
    read_rest(reader, lines);
    // What the reader held when the file was cut is all that comes: pieces
    // of the file's lines, less than a buffer of them.
    std::size_t held = 0;
    for (const std::string& line : lines) {
      EXPECT_NE(std::string::npos, bytes.find(line)) << line;
      held += line.size() + 2;
    }
    EXPECT_LE(held, kBuffer + 2);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_TRUE(input->Close().ok());
  }
}

TEST(DosTextReader, TheSearchStartsWithTheCurrentPosition) {
  EXPECT_EQ((std::vector<std::string>{"---a", "---b"}), SeparatorLines("---a\r---b"));
  EXPECT_EQ((std::vector<std::string>{"---"}), SeparatorLines("\r\n---"));
  EXPECT_EQ((std::vector<std::string>{"---"}), SeparatorLines("\n---"));
  EXPECT_EQ((std::vector<std::string>{"---a", "---b"}), SeparatorLines("\x1A\x1A---a\n\x1A---b"));
  // After a piece of a long line the rest of that line counts as a line; a
  // Ctrl-Z there is inside the line.
  const struct {
    std::string rest;
    const char* found;
  } kCases[] = {
      {"---rest\r\nnext\r\n", "---rest"},
      {"\x1A---rest\r\n---next\r\n", "---next"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.found);
    support::FakeFileSystem fs;
    fs.AddFile("T.TXT", std::string(255, 'a') + c.rest);
    auto file = OpenForReading(fs, "T.TXT");
    DosTextReader reader(*file, "T.TXT");
    reader.ReadPiece();
    ASSERT_TRUE(reader.SkipToLineStartingWith("---"));
    EXPECT_EQ(c.found, reader.ReadLine().str());
  }
}

// The reference: the file cut into whole lines by the DOS rules, then walked
// line by line.
class LineModel {
 public:
  explicit LineModel(std::string_view bytes) : lines_(support::DosTextLines(bytes)) {}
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
  std::string ReadWholeLine() {
    std::string line = lines_[line_].substr(offset_);
    ++line_;
    offset_ = 0;
    return line;
  }
  // For a prefix without line end bytes.
  bool NextBytesAre(std::string_view prefix) const {
    return !AtEnd() && std::string_view(lines_[line_]).substr(offset_).starts_with(prefix);
  }
  bool SkipTo(std::string_view prefix) {
    for (; !AtEnd(); ++line_, offset_ = 0) {
      if (std::string_view(lines_[line_]).substr(offset_).starts_with(prefix)) return true;
    }
    return false;
  }
  // The line as ReadLine gives it, then its field as ShortText::Sub cuts it.
  bool SkipTo(std::string_view prefix, LineField field, std::string_view text) {
    for (; !AtEnd(); ++line_, offset_ = 0) {
      ShortText line(std::string_view(lines_[line_]).substr(offset_));
      if (line.StartsWith(prefix) && line.Sub(field.at, field.length) == ShortText(text)) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t line_ = 0;
  std::size_t offset_ = 0;  // where a piece of a long line left off
};

// Walks `bytes` through `input` by random steps (from `seed`) and checks
// every step against the line-by-line reference.
void CheckAgainstLineModel(InputFile& input, std::string_view bytes, std::uint32_t seed, std::size_t buffer_size) {
  // Dates as a header holds them, a loose one, and none.
  const std::vector<std::string> kDays = {"14/06", "14/6", ""};
  std::mt19937 random(seed);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const std::string day = kDays[below(kDays.size())];
  DosTextReader reader(input, "T.TXT", buffer_size);
  LineModel model(bytes);
  for (int step = 0; !model.AtEnd() || !reader.AtEnd(); ++step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(model.AtEnd(), reader.AtEnd());
    std::size_t roll = below(12);
    if (roll < 3) {
      ASSERT_EQ(model.SkipTo("---"), reader.SkipToLineStartingWith("---"));
    } else if (roll < 6) {
      ASSERT_EQ(model.SkipTo("---", {4, 5}, day), reader.SkipToLineStartingWith("---", {4, 5}, day));
    } else if (roll < 8) {
      ASSERT_EQ(model.ReadLine(), reader.ReadLine().str());
    } else if (roll < 9) {
      ASSERT_EQ(model.ReadPiece(), reader.ReadPiece().str());
    } else if (roll < 10) {
      ASSERT_EQ(model.NextBytesAre("---"), reader.NextBytesAre("---"));
    } else {
      std::string_view line;
      ASSERT_EQ(!model.AtEnd(), reader.ReadWholeLine(&line));
      if (!model.AtEnd()) {
        ASSERT_EQ(model.ReadWholeLine(), line);
      }
    }
  }
}

// Random files of dashes, dates, line ends, Ctrl-Z and long lines, read by
// random steps with every line search: in random chunks, and from a real
// file through buffers of several sizes. The reader and the line-by-line
// reference agree.
TEST(DosTextReader, BulkSearchAgreesWithLineByLineReading) {
  const std::vector<std::string> kTokens = {"---",    "-",      "--",    "\r",   "\n",      "\r\n",  "\r\n",
                                            "a",      "text ",  "--- x", "--- ", "--- 14/06", "14/06", "--- 14/0",
                                            "--- 14", "--- 14/6", "--- 13/06 ", "\r\n--- 14/06 12:00 Chat",
                                            "\n\r", "\n--- 14/06 12:00", "\r\n\x1A", "\n\x1A\x1A---"};
  const std::vector<std::size_t> kBufferSizes = {64, 1000, DosTextReader::kBufferSize};
  std::mt19937 random(20261216);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    const std::size_t tokens = round % 50 == 0 ? 80000 : below(300);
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
    const auto seed = static_cast<std::uint32_t>(round);
    const std::size_t buffer_size = kBufferSizes[below(kBufferSizes.size())];
    std::unique_ptr<HostFile> host_file;
    if (round % 4 == 0) host_file = std::make_unique<HostFile>(bytes);
    ForEachLineSearch([&] {
      {
        SCOPED_TRACE("in random chunks");
        DribblingInput input(bytes, seed, round % 3 == 0 ? 7 : 70000);
        CheckAgainstLineModel(input, bytes, seed, DosTextReader::kBufferSize);
      }
      if (host_file) {
        SCOPED_TRACE("from " + host_file->text() + " through a buffer of " + std::to_string(buffer_size));
        std::unique_ptr<InputFile> input = host_file->Open();
        CheckAgainstLineModel(*input, bytes, seed, buffer_size);
        EXPECT_TRUE(input->Close().ok());
      }
    });
  }
}

TEST(DosTextReader, CtrlZIsTextUnlessOnlyTheEndMarkFollowsWhereverItFalls) {
  // Around the first and second refill, and a mark longer than the buffer.
  const std::size_t buffer = DosTextReader::kBufferSize;
  for (std::size_t at : {std::size_t{0}, buffer - 1, buffer, buffer + 4464}) {
    SCOPED_TRACE(at);
    const std::string before(at, 'a');
    const std::string long_mark(buffer * 3, '\x1A');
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
  support::FakeFileSystem fs;
  fs.AddFile("T.TXT", "--x\r\n--- a\n\x1A\x1A--- b\r\n--");
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT");
  EXPECT_FALSE(reader.NextBytesAre("---"));
  EXPECT_EQ("--x", reader.ReadLine().str());
  EXPECT_TRUE(reader.NextBytesAre("---"));
  EXPECT_EQ("--- a", reader.ReadLine().str());
  EXPECT_TRUE(reader.NextBytesAre("---"));  // behind the line's Ctrl-Z bytes
  EXPECT_EQ("--- b", reader.ReadLine().str());
  EXPECT_FALSE(reader.NextBytesAre("---"));  // the file ends first
  EXPECT_EQ("--", reader.ReadLine().str());
}

// Byte by byte the file is what the lines show: their Ctrl-Z bytes at a line
// start are not there, line ends are.
TEST(DosTextReader, PeekAndSkipPassOverCtrlZAtLineStartsOnly) {
  support::FakeFileSystem fs;
  fs.AddFile("T.TXT", "\x1A" "A\r\n\x1A\x1A" "B\nC\x1A" "D\r\x1A" "E\r\n\x1A");
  auto file = OpenForReading(fs, "T.TXT");
  DosTextReader reader(*file, "T.TXT");
  std::string bytes;
  for (int c = reader.Peek(); c >= 0; c = reader.Peek()) {
    bytes += static_cast<char>(c);
    reader.Skip();
  }
  EXPECT_EQ("A\r\nB\nC\x1A" "D\rE\r\n", bytes);
  EXPECT_TRUE(reader.AtEnd());
}

TEST(DosTextReader, PiecesTellWhereTheLineEnds) {
  const std::vector<std::pair<std::size_t, bool>> kPieces = {{255, true}, {255, false}, {1, true}, {0, true}, {1, true}};
  const std::string a255(255, 'a');
  const std::string b256(256, 'b');
  for (const std::string& bytes : {a255 + "\r\n" + b256 + "\r\n\r\nz", a255 + "\n" + b256 + "\n\x1A\x1A\r\n\x1Az"}) {
    SCOPED_TRACE(::testing::PrintToString(bytes.substr(bytes.size() - 8)));
    support::FakeFileSystem fs;
    fs.AddFile("T.TXT", bytes);
    auto file = OpenForReading(fs, "T.TXT");
    DosTextReader reader(*file, "T.TXT");
    for (const auto& [size, done] : kPieces) {
      bool line_done = !done;
      EXPECT_EQ(size, reader.ReadPiece(&line_done).size());
      EXPECT_EQ(done, line_done);
    }
    EXPECT_TRUE(reader.AtEnd());
  }
}

// Lines longer than the buffer, and line ends at every offset of it: the
// line end's CR last in the buffer and its LF in the next read among them.
TEST(DosTextReader, WholeLinesComeWholeHoweverLong) {
  const std::size_t kBuffer = 64;
  const std::string long_line(3 * kBuffer + 5, 'w');
  for (std::size_t pad = 0; pad <= kBuffer + 2; ++pad) {
    SCOPED_TRACE(pad);
    const std::string first(pad, 'p');
    const std::vector<std::string> expected = {first, "x", long_line, "", "last"};
    support::FakeFileSystem fs;
    fs.AddFile("T.TXT", "\x1A" + first + "\r\nx\r\n" + long_line + "\n\r\x1A\x1A" + "last\x1A\r\n");
    auto file = OpenForReading(fs, "T.TXT");
    DosTextReader reader(*file, "T.TXT", kBuffer);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.ReadWholeLine(&line)) lines.emplace_back(line);
    EXPECT_EQ(expected, lines);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.ReadWholeLine(&line));
  }
}

// An I/O error of the disk while a chat log is read, as the host reports it.
TEST(DosTextReader, ReadFailureIsAnIoStopNamingThePath) {
  support::FakeFileSystem fs;
  fs.AddFile("C:\\LOG\\CHAT.LOG", "A\r\n");
  fs.FailRead("C:\\LOG\\CHAT.LOG", IoStatus::WhileReading(IoStatus::FromErrno(EIO, DosError::kReadPastEnd)));
  auto file = OpenForReading(fs, "C:\\LOG\\CHAT.LOG");
  DosTextReader reader(*file, "C:\\LOG\\CHAT.LOG");
  try {
    reader.ReadLine();
    FAIL() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(DosError::kReadPastEnd, failure.code);
    EXPECT_EQ("I/O error 100 (disk read error) reading C:\\LOG\\CHAT.LOG", IoFailureLine(failure));
  }
}

TEST(DosTextReader, OpeningAMissingFileIsAnIoStop) {
  support::FakeFileSystem fs;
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
