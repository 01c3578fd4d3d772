#include "console/terminal_console.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "support/interruption_scope.h"

namespace wfy::console {
namespace {

/// Plays the console's output on an 80x25 VT100 with ANSI colours, as far as
/// the console uses one, so tests can compare what a terminal shows with the model.
class FakeTerminal {
 public:
  FakeTerminal() { cells_.fill(ScreenCell{' ', 7, 0}); }

  void Play(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ('[', bytes[i + 1]) << "unexpected escape";
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
        ASSERT_LT(end, bytes.size()) << "unfinished sequence";
        Control(std::string(bytes.substr(i + 2, end - i - 2)), bytes[end]);
        i = end;
      } else if (c == '\r') {
        column_ = 1;
        wrap_pending_ = false;
      } else if (c == '\n') {
        LineFeed();
        wrap_pending_ = false;
      } else {
        ASSERT_GE(c, 32) << "control byte sent to the terminal";
        if (wrap_pending_) {  // a character after column 80 goes to the next row
          column_ = 1;
          LineFeed();
          wrap_pending_ = false;
        }
        cells_[Index(column_, row_)] = ScreenCell{c, static_cast<unsigned char>(foreground_),
                                                  static_cast<unsigned char>(background_)};
        if (column_ < 80) {
          ++column_;
        } else {
          wrap_pending_ = true;
        }
      }
    }
  }

  const ScreenCell& Cell(int column, int row) const { return cells_[Index(column, row)]; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int scrolled() const { return scrolled_; }

 private:
  static std::size_t Index(int column, int row) { return static_cast<std::size_t>((row - 1) * 80 + column - 1); }

  void LineFeed() {
    if (row_ < 25) {
      ++row_;
      return;
    }
    ++scrolled_;
    for (std::size_t i = 0; i < 24 * 80; ++i) cells_[i] = cells_[i + 80];
    for (int column = 1; column <= 80; ++column) cells_[Index(column, 25)] = ScreenCell{' ', 7, 0};
  }

  void Control(const std::string& params, char final) {
    std::vector<int> numbers;
    std::string private_mode;
    std::size_t pos = 0;
    if (!params.empty() && params[0] == '?') {
      private_mode = params.substr(1);
      pos = params.size();
    }
    while (pos < params.size()) {
      std::size_t semicolon = params.find(';', pos);
      if (semicolon == std::string::npos) semicolon = params.size();
      numbers.push_back(std::stoi(params.substr(pos, semicolon - pos)));
      pos = semicolon + 1;
    }
    static constexpr int kDosFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    switch (final) {
      case 'H':
        wrap_pending_ = false;
        row_ = numbers.size() > 0 ? numbers[0] : 1;
        column_ = numbers.size() > 1 ? numbers[1] : 1;
        ASSERT_TRUE(row_ >= 1 && row_ <= 25 && column_ >= 1 && column_ <= 80) << params;
        break;
      case 'J':
        ASSERT_EQ(std::vector<int>{2}, numbers);
        for (ScreenCell& cell : cells_) {
          cell = ScreenCell{' ', static_cast<unsigned char>(foreground_), static_cast<unsigned char>(background_)};
        }
        break;
      case 'm':
        ++colour_sequences_;
        for (int n : numbers) {
          if (n == 0) {
            foreground_ = 7;
            background_ = 0;
          } else if (n >= 30 && n <= 37) {
            foreground_ = kDosFromAnsi[n - 30];
          } else if (n >= 90 && n <= 97) {
            foreground_ = 8 + kDosFromAnsi[n - 90];
          } else if (n >= 40 && n <= 47) {
            background_ = kDosFromAnsi[n - 40];
          } else {
            ADD_FAILURE() << "unknown colour " << n;
          }
        }
        break;
      case 'h':
      case 'l':
        if (private_mode == "25") {
          cursor_visible_ = final == 'h';
        } else {
          ADD_FAILURE() << "unknown mode " << params;
        }
        break;
      default:
        ADD_FAILURE() << "unknown sequence " << params << final;
    }
  }

  std::array<ScreenCell, 80 * 25> cells_;
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  bool cursor_visible_ = true;
  bool wrap_pending_ = false;
  int scrolled_ = 0;
  int colour_sequences_ = 0;
};

bool HasColourSequence(const std::string& bytes) {
  return std::regex_search(bytes, std::regex("\x1b\\[[0-9;]*m"));
}

class TerminalConsoleTest : public ::testing::Test {
 protected:
  TerminalConsole MakeConsole(bool colour) {
    return TerminalConsole([this](std::string_view bytes) { out_ += bytes; }, GlyphTable::PassThrough(), colour);
  }

  /// Plays what the console sent since the last call.
  void PlayNew() {
    terminal_.Play(std::string_view(out_).substr(played_));
    played_ = out_.size();
  }

  /// The terminal shows every cell of the model; colours only when `colour`.
  void ExpectTerminalShows(const ScreenModel& screen, bool colour) {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const ScreenCell& want = screen.Cell(column, row);
        const ScreenCell& got = terminal_.Cell(column, row);
        unsigned char byte = want.byte < 32 || want.byte == 127 ? '?' : want.byte;
        ASSERT_EQ(byte, got.byte) << "at " << column << "," << row;
        if (colour) {
          ASSERT_EQ(want.foreground, got.foreground) << "at " << column << "," << row;
          ASSERT_EQ(want.background, got.background) << "at " << column << "," << row;
        }
      }
    }
  }

  /// The terminal as a finished run of DriveARun leaves it: the cursor shown
  /// on row 23, below the last used row, in the terminal's default colours.
  void ExpectGivenBackBelowTheScreen() {
    EXPECT_TRUE(terminal_.cursor_visible());
    EXPECT_EQ(7, terminal_.foreground());
    EXPECT_EQ(0, terminal_.background());
    EXPECT_EQ(23, terminal_.row());
  }

  /// A run's screen: banner, work window, enough lines to scroll, long lines.
  void DriveARun(TerminalConsole& console, bool colour) {
    auto step = [&] {
      PlayNew();
      ExpectTerminalShows(console.screen(), colour);
    };
    console.ResetScreen();
    step();
    console.SetBackgroundColor(0);
    console.SetTextColor(14);
    console.Write(" \xB3[-------=\xF0\xB3 Wordferry v6.0" + std::string(49, '='));
    console.WriteLineEnd();
    step();
    console.SetTextColor(11);
    console.Write(std::string(79, '-'));
    console.WriteLineEnd();
    console.SetWindow(2, 4, 80, 23);
    step();
    for (int line = 1; line <= 30; ++line) {
      console.SetTextColor(line % 16);
      console.SetBackgroundColor(line % 3 == 0 ? 1 : 0);
      console.Write("Line " + std::to_string(line) + " ");
      step();
      if (line % 7 == 0) console.Write(std::string(90, static_cast<char>('a' + line % 26)));
      console.Write(line == 11 ? "tab\there" : "end");
      console.WriteLineEnd();
      step();
    }
    console.SetBackgroundColor(0);
    console.SetTextColor(9);
    console.Write("Done!");
    console.WriteLineEnd();
    console.SetTextColor(7);
    step();
  }

  std::string out_;
  std::size_t played_ = 0;
  FakeTerminal terminal_;
};

TEST_F(TerminalConsoleTest, TerminalShowsTheModelAfterEveryStep) {
  TerminalConsole console = MakeConsole(true);
  DriveARun(console, true);
  EXPECT_FALSE(terminal_.cursor_visible());
  EXPECT_EQ(0, terminal_.scrolled());
  const std::string banner = " \xB3[-------=\xF0\xB3 Wordferry v6.0";
  EXPECT_EQ(banner, console.screen().RowText(1).substr(0, banner.size()));
  EXPECT_EQ(14, terminal_.Cell(2, 1).foreground);
  EXPECT_EQ(11, terminal_.Cell(2, 2).foreground);
  EXPECT_EQ(9, terminal_.Cell(2, 22).foreground);  // "Done!" on the window's second-last row
  EXPECT_EQ('D', terminal_.Cell(2, 22).byte);
  // DOS blue (1) is ANSI 34, DOS yellow (14) bright ANSI 33.
  EXPECT_NE(std::string::npos, out_.find("\x1b[93"));
  EXPECT_NE(std::string::npos, out_.find("44m"));
}

TEST_F(TerminalConsoleTest, FinishLeavesTheCursorBelowTheLastUsedRow) {
  TerminalConsole console = MakeConsole(true);
  DriveARun(console, true);
  console.Finish();
  PlayNew();
  ExpectGivenBackBelowTheScreen();
  EXPECT_EQ(1, terminal_.column());
  std::size_t sent = out_.size();
  console.Finish();
  EXPECT_EQ(sent, out_.size());
}

// An interruption can stop a repaint half way: the terminal then shows less
// than the console thinks, and Finish must still leave the prompt below
// everything shown.
TEST_F(TerminalConsoleTest, FinishAfterAnUnsentRepaintDrawsTheScreenAgain) {
  bool refuse = false;
  TerminalConsole console(
      [&](std::string_view bytes) {
        if (refuse) throw std::runtime_error("interrupted");
        out_ += bytes;
      },
      GlyphTable::PassThrough(), true);
  console.ResetScreen();
  console.SetWindow(2, 4, 80, 23);
  for (int line = 1; line <= 20; ++line) {
    console.Write("Line " + std::to_string(line));
    console.WriteLineEnd();
  }
  refuse = true;
  EXPECT_THROW(console.Write("scrolls"), std::runtime_error);
  refuse = false;
  console.Finish();
  PlayNew();
  ExpectTerminalShows(console.screen(), true);
  EXPECT_EQ(console.screen().LowestUsedRow() + 1, terminal_.row());
  EXPECT_EQ(1, terminal_.column());
}

// A signal that arrives once the run is ending (after the log's last line)
// must not break off the restore: the sink checks for it as the host's does.
TEST_F(TerminalConsoleTest, SignalAtTheEndDoesNotBreakOffTheRestore) {
  TerminalConsole console(
      [&](std::string_view bytes) {
        platform::CheckInterrupted();
        out_ += bytes;
      },
      GlyphTable::PassThrough(), true);
  DriveARun(console, true);
  support::InterruptionScope sigint(SIGINT);
  console.Finish();
  PlayNew();
  ExpectGivenBackBelowTheScreen();
  EXPECT_EQ(SIGINT, platform::InterruptionSignal());  // still there, for the process to end by it
}

// After a stop and a continue the shell has written over the screen: the
// whole screen is drawn again in its colours, with the cursor hidden.
TEST_F(TerminalConsoleTest, RedrawAfterAContinueShowsTheWholeScreenAgain) {
  TerminalConsole console = MakeConsole(true);
  DriveARun(console, true);
  // What a stop leaves: the cursor shown, colours reset, the shell's lines.
  terminal_.Play("\x1b[0m\x1b[?25h\x1b[24;1H\r\n[1]+  Stopped                 wfy\r\n$ fg\r\nwfy\r\n");
  console.Redraw();
  PlayNew();
  ExpectTerminalShows(console.screen(), true);
  EXPECT_FALSE(terminal_.cursor_visible());
  console.Finish();
  PlayNew();
  EXPECT_TRUE(terminal_.cursor_visible());
  std::size_t sent = out_.size();
  console.Redraw();  // a finished screen is the shell's
  EXPECT_EQ(sent, out_.size());
}

// A continue that comes once the run is ending is seen by no check: the end
// itself draws the screen again before it gives the terminal back.
TEST_F(TerminalConsoleTest, ContinueOnceTheRunIsEndingIsDrawnAtTheEnd) {
  TerminalConsole console = MakeConsole(true);
  DriveARun(console, true);
  platform::MarkRunEnding();
  terminal_.Play("\x1b[0m\x1b[?25h\x1b[24;1H\r\n[1]+  Stopped                 wfy\r\n$ fg\r\nwfy\r\n");
  platform::RecordContinued();
  console.Finish();
  PlayNew();
  ExpectTerminalShows(console.screen(), true);
  ExpectGivenBackBelowTheScreen();
}

// A stopped job whose terminal closes gets SIGHUP and SIGCONT: the end that
// would draw the screen again finds the terminal gone and gives it up.
TEST(TerminalConsole, ContinueAfterTheTerminalIsGoneDoesNotThrowFromFinish) {
  bool gone = false;
  TerminalConsole console(
      [&](std::string_view) {
        if (gone) throw platform::IoFailure(platform::DosError::kDiskWriteError, "writing", "standard output");
      },
      GlyphTable::PassThrough(), true);
  console.ResetScreen();
  console.Write("Done!");
  platform::MarkRunEnding();
  gone = true;
  platform::RecordContinued();
  EXPECT_NO_THROW(console.Finish());
  EXPECT_FALSE(platform::TakeContinued()) << "the continue was not seen";
}

TEST(TerminalConsole, RedrawAskedForWhileSendingWaitsForTheSendToEnd) {
  std::string out;
  TerminalConsole* self = nullptr;
  bool redraw_inside = false;
  TerminalConsole console(
      [&](std::string_view bytes) {
        if (redraw_inside) {
          redraw_inside = false;
          self->Redraw();  // as a continue seen by a check inside the write
          out += "|";
        }
        out += bytes;
      },
      GlyphTable::PassThrough(), true);
  self = &console;
  console.ResetScreen();
  console.Write("first");
  std::size_t before = out.size();
  redraw_inside = true;
  console.Write("second");
  // The write's own bytes go out whole, then the whole screen again.
  std::string sent = out.substr(before);
  ASSERT_EQ('|', sent.front());
  EXPECT_NE(std::string::npos, sent.find("second"));
  EXPECT_NE(std::string::npos, sent.find("\x1b[?25l", sent.find("second")));
  EXPECT_NE(std::string::npos, sent.find("first", sent.find("second")));
}

TEST_F(TerminalConsoleTest, FinishWithTheLastRowInUseMakesARowBelow) {
  TerminalConsole console = MakeConsole(true);
  console.ResetScreen();
  console.GotoXY(1, 25);
  console.Write("bottom");
  console.Finish();
  PlayNew();
  EXPECT_EQ(1, terminal_.scrolled());
  EXPECT_EQ('b', terminal_.Cell(1, 24).byte);
  EXPECT_EQ(25, terminal_.row());
  EXPECT_EQ(1, terminal_.column());
}

TEST_F(TerminalConsoleTest, NoColorSendsNoColourSequences) {
  TerminalConsole console = MakeConsole(false);
  DriveARun(console, false);
  console.Finish();
  PlayNew();
  EXPECT_FALSE(HasColourSequence(out_));
  EXPECT_TRUE(terminal_.cursor_visible());
  EXPECT_EQ(23, terminal_.row());
}

TEST_F(TerminalConsoleTest, ControlBytesNeverReachTheTerminal) {
  TerminalConsole console = MakeConsole(true);
  console.ResetScreen();
  const std::string text = "a\x1b[2J\x1b]0;title\x07z\r\n\x7f";
  console.Write(text);
  PlayNew();  // the fake terminal fails on any stray control byte
  // The screen keeps the bytes; only their display is replaced.
  EXPECT_EQ(text, console.screen().RowText(1).substr(0, text.size()));
  std::string shown;
  for (std::size_t column = 1; column <= text.size(); ++column) {
    shown.push_back(static_cast<char>(terminal_.Cell(static_cast<int>(column), 1).byte));
  }
  EXPECT_EQ("a?[2J?]0;title?z???", shown);
}

TEST_F(TerminalConsoleTest, BeforeTheResetTextGoesOutAtTheTerminalsCursor) {
  TerminalConsole console = MakeConsole(true);
  console.WriteLineEnd();
  console.WriteLineEnd();
  console.Write("CANNOT ACCESS LOG FILE!!!");
  console.WriteLineEnd();
  console.WriteLineEnd();
  console.WriteLineEnd();
  console.Finish();
  EXPECT_EQ("\r\n\r\nCANNOT ACCESS LOG FILE!!!\r\n\r\n\r\n", out_);
}

TEST_F(TerminalConsoleTest, ColourBeforeTheResetIsResetAtTheEnd) {
  TerminalConsole console = MakeConsole(true);
  console.SetTextColor(12);
  console.Write("x");
  console.Finish();
  EXPECT_EQ("\x1b[91mx\x1b[0m", out_);
}

TEST_F(TerminalConsoleTest, IoFailureLineGetsARowOfItsOwn) {
  TerminalConsole console = MakeConsole(true);
  console.ResetScreen();
  console.SetWindow(2, 4, 80, 23);
  console.Write("Creating MSG... ");
  const std::string line = "I/O error 5 (access denied) creating C:\\3.msg";
  console.ReportIoFailure(line);
  PlayNew();
  ExpectTerminalShows(console.screen(), true);
  EXPECT_EQ(" Creating MSG... ", console.screen().RowText(4).substr(0, 17));
  EXPECT_EQ(" " + line + " ", console.screen().RowText(5).substr(0, line.size() + 2));
  EXPECT_EQ(6, console.screen().CursorRow());
  console.ReportIoFailure("again");
  EXPECT_EQ(" again", console.screen().RowText(6).substr(0, 6));
}

TEST(TerminalConsole, FailingTerminalDoesNotThrowFromReportOrFinish) {
  bool fail = false;
  TerminalConsole console(
      [&](std::string_view) {
        if (fail) throw platform::IoFailure(platform::DosError::kDiskWriteError, "writing", "standard output");
      },
      GlyphTable::PassThrough(), true);
  console.ResetScreen();
  fail = true;
  EXPECT_THROW(console.Write("x"), platform::IoFailure);
  EXPECT_NO_THROW(console.ReportIoFailure("I/O error 101 (disk write error) writing standard output"));
  EXPECT_NO_THROW(console.Finish());
}

// Only a terminal that takes no bytes is given up on: a signal that a write
// throws (the host's sink checks for one) ends the run.
TEST(TerminalConsole, InterruptionWhileReportingGoesOn) {
  support::InterruptionScope interruption;
  TerminalConsole console(
      [](std::string_view) {
        platform::SimulateInterruption(SIGINT);
        platform::CheckInterrupted();
      },
      GlyphTable::PassThrough(), true);
  EXPECT_THROW(console.ReportIoFailure("I/O error 5 (access denied) creating C:\\3.msg"), platform::Interrupted);
}

}  // namespace
}  // namespace wfy::console
