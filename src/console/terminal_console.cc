#include "console/terminal_console.h"

#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "platform/scope_exit.h"

namespace wfy::console {
namespace {

// ANSI numbers colours red=1, green=2, blue=4; DOS the other way round.
constexpr int kAnsiFromDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int ForegroundCode(int dos) { return (dos < 8 ? 30 : 90) + kAnsiFromDos[dos & 7]; }
int BackgroundCode(int dos) { return 40 + kAnsiFromDos[dos & 7]; }

void AppendCursorTo(int row, int column, std::string* out) {
  *out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";
constexpr const char* kClearScreen = "\x1b[H\x1b[2J";
constexpr const char* kResetColours = "\x1b[0m";

}  // namespace

TerminalConsole::TerminalConsole(ConsoleSink out, GlyphTable glyphs, bool colour)
    : out_(std::move(out)), glyphs_(std::move(glyphs)), colour_(colour) {}

TerminalConsole::~TerminalConsole() { Finish(); }

void TerminalConsole::Send(const std::string& bytes) {
  if (bytes.empty()) return;
  // Until the bytes are out, the terminal may show less than drawn_ says.
  unsent_ = true;
  sending_ = true;
  const platform::ScopeExit sent([this] { sending_ = false; });
  out_(bytes);
  unsent_ = false;
  sending_ = false;
  if (redraw_pending_) Redraw();
}

void TerminalConsole::Redraw() {
  if (!taken_over_ || finished_) return;
  if (sending_) {
    redraw_pending_ = true;
    return;
  }
  redraw_pending_ = false;
  std::string out = kHideCursor;
  AppendFullRepaint(&out);
  Send(out);
}

void TerminalConsole::ResetScreen() {
  screen_.ResetScreen();
  std::string out;
  if (colour_) {
    // The clear paints in the current colours: make them the screen's.
    out += "\x1b[0;" + std::to_string(ForegroundCode(screen_.Foreground())) + ";" +
           std::to_string(BackgroundCode(screen_.Background())) + "m";
    terminal_foreground_ = screen_.Foreground();
    terminal_background_ = screen_.Background();
  }
  out += kHideCursor;
  out += kClearScreen;
  taken_over_ = true;
  inline_coloured_ = false;
  row_drawn_.fill(false);
  Send(out);
  Repaint();
}

void TerminalConsole::SetTextColor(int colour) {
  screen_.SetTextColor(colour);
  if (taken_over_ || !colour_) return;
  inline_coloured_ = true;
  Send("\x1b[" + std::to_string(ForegroundCode(screen_.Foreground())) + "m");
}

void TerminalConsole::SetBackgroundColor(int colour) {
  screen_.SetBackgroundColor(colour);
  if (taken_over_ || !colour_) return;
  inline_coloured_ = true;
  Send("\x1b[" + std::to_string(BackgroundCode(screen_.Background())) + "m");
}

void TerminalConsole::SetWindow(int left, int top, int right, int bottom) {
  screen_.SetWindow(left, top, right, bottom);
}

void TerminalConsole::GotoXY(int column, int row) { screen_.GotoXY(column, row); }

void TerminalConsole::Write(std::string_view text) {
  if (!taken_over_) {
    if (text.empty()) return;
    std::string out;
    glyphs_.Append(text, &out);
    inline_line_start_ = false;
    Send(out);
    return;
  }
  screen_.Write(text);
  Repaint();
}

void TerminalConsole::WriteLineEnd() {
  if (!taken_over_) {
    inline_line_start_ = true;
    Send("\r\n");
    return;
  }
  screen_.WriteLineEnd();
  Repaint();
}

void TerminalConsole::ReportIoFailure(std::string_view line) {
  try {
    if (!taken_over_) {
      if (!inline_line_start_) WriteLineEnd();
    } else if (screen_.CursorColumn() != screen_.WindowLeft()) {
      WriteLineEnd();
    }
    Write(line);
    WriteLineEnd();
  } catch (const platform::IoFailure&) {
    // The terminal is what failed; there is nowhere else to show the line.
  }
}

void TerminalConsole::Finish() {
  if (finished_) return;
  finished_ = true;
  platform::MarkRunEnding();
  // Continued after a stop that no check has seen since (the run was
  // ending): the shell wrote over the screen.
  if (platform::TakeContinued()) redraw_pending_ = true;
  std::string out;
  if (taken_over_) {
    if (unsent_ || redraw_pending_) {
      // A run stopped in the middle of a repaint (an interruption), or one
      // continued after a stop: draw the whole screen again, so that the
      // prompt goes below what is shown. Sent with the rest below, where a
      // terminal that is gone meanwhile (a hangup) is given up on.
      AppendFullRepaint(&out);
    }
    if (colour_) out += kResetColours;
    out += kShowCursor;
    int below = screen_.LowestUsedRow() + 1;
    if (below <= ScreenModel::kRows) {
      AppendCursorTo(below, 1, &out);
    } else {
      // The last row is in use: a line feed there makes room below it.
      AppendCursorTo(ScreenModel::kRows, 1, &out);
      out += "\r\n";
    }
  } else if (inline_coloured_) {
    out += kResetColours;
  }
  try {
    Send(out);
  } catch (const platform::IoFailure&) {
    // Nothing more can be done for a terminal that takes no bytes.
  }
}

void TerminalConsole::AppendColours(const ScreenCell& cell, std::string* out) {
  if (!colour_) return;
  bool new_foreground = cell.foreground != terminal_foreground_;
  bool new_background = cell.background != terminal_background_;
  if (!new_foreground && !new_background) return;
  *out += "\x1b[";
  if (new_foreground) *out += std::to_string(ForegroundCode(cell.foreground));
  if (new_foreground && new_background) *out += ";";
  if (new_background) *out += std::to_string(BackgroundCode(cell.background));
  *out += "m";
  terminal_foreground_ = cell.foreground;
  terminal_background_ = cell.background;
}

void TerminalConsole::Repaint() {
  std::string out;
  AppendRepaint(&out);
  Send(out);
}

void TerminalConsole::AppendFullRepaint(std::string* out) {
  // What the terminal shows and its colours are unknown.
  row_drawn_.fill(false);
  terminal_foreground_ = -1;
  terminal_background_ = -1;
  AppendRepaint(out);
}

// Each changed stretch starts with an absolute move and ends at column 80 at
// the latest; a VT100 only wraps when a character follows column 80, so the
// last cell of row 25 never scrolls the terminal.
void TerminalConsole::AppendRepaint(std::string* out_bytes) {
  std::string& out = *out_bytes;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    ScreenCell* drawn = &drawn_[static_cast<std::size_t>((row - 1) * ScreenModel::kColumns)];
    int first = 1;
    int last = ScreenModel::kColumns;
    if (row_drawn_[static_cast<std::size_t>(row - 1)]) {
      while (first <= last && screen_.Cell(first, row) == drawn[first - 1]) ++first;
      while (last >= first && screen_.Cell(last, row) == drawn[last - 1]) --last;
      if (first > last) continue;
    }
    AppendCursorTo(row, first, &out);
    for (int column = first; column <= last; ++column) {
      const ScreenCell& cell = screen_.Cell(column, row);
      AppendColours(cell, &out);
      out += glyphs_.Glyph(cell.byte);
      drawn[column - 1] = cell;
    }
    row_drawn_[static_cast<std::size_t>(row - 1)] = true;
  }
}

}  // namespace wfy::console
