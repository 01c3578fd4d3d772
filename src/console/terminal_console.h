// The full-screen console: the screen drawn on a terminal with ANSI sequences.
#ifndef WFY_CONSOLE_TERMINAL_CONSOLE_H_
#define WFY_CONSOLE_TERMINAL_CONSOLE_H_

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/console_output.h"
#include "console/screen_model.h"

namespace wfy::console {

/// Keeps a ScreenModel and brings the terminal up to date after every
/// operation, redrawing the changed stretch of each changed row. Until the
/// first ResetScreen the terminal is not ours yet: text goes out at the
/// terminal's own cursor and a line end is CR LF, as a DOS program writes
/// before it switches the video mode.
class TerminalConsole : public Console {
 public:
  /// `out` receives the terminal bytes; `glyphs` gives each byte's display
  /// form; `colour` false (NO_COLOR) sends no colour sequences at all.
  TerminalConsole(ConsoleSink out, GlyphTable glyphs, bool colour);
  /// Leaves the terminal usable if Finish was not called.
  ~TerminalConsole() override;

  void ResetScreen() override;
  void SetTextColor(int colour) override;
  void SetBackgroundColor(int colour) override;
  void SetWindow(int left, int top, int right, int bottom) override;
  void GotoXY(int column, int row) override;
  void Write(std::string_view text) override;
  void WriteLineEnd() override;
  /// Shows the line on a row of its own in the window; a terminal that
  /// takes no bytes (IoFailure) is given up on, an interruption goes on.
  void ReportIoFailure(std::string_view line) override;
  /// Nothing: the line is on the terminal already.
  void CopyToStandardError(std::string_view) override {}
  /// Shows the cursor, resets the colours and leaves the cursor at the start
  /// of the row below the lowest row in use, after drawing the whole screen
  /// again when the process was continued after a stop (TakeContinued) or a
  /// repaint was cut short; a terminal that takes no bytes is given up on.
  /// Later calls do nothing. The run is ending from here on (MarkRunEnding):
  /// a signal no longer breaks this off, so nothing but a lack of memory can
  /// throw.
  void Finish() override;
  /// Draws the whole screen again with the cursor hidden, as after the
  /// process was stopped (Ctrl-Z) and continued: the shell wrote over it
  /// meanwhile. Called in the middle of sending, it waits until that is done.
  void Redraw();

  const ScreenModel& screen() const { return screen_; }

 private:
  /// Sends what changed since the last repaint.
  void Repaint();
  /// Appends the bytes that bring the terminal up to date.
  void AppendRepaint(std::string* out);
  /// Appends the whole screen, when what the terminal shows is unknown.
  void AppendFullRepaint(std::string* out);
  /// Appends the colour sequence for a cell's colours when they differ from
  /// the terminal's.
  void AppendColours(const ScreenCell& cell, std::string* out);
  void Send(const std::string& bytes);

  ConsoleSink out_;
  GlyphTable glyphs_;
  bool colour_;
  ScreenModel screen_;
  bool taken_over_ = false;  // ResetScreen has cleared the terminal
  bool finished_ = false;
  bool unsent_ = false;  // a Send did not complete
  bool sending_ = false;
  bool redraw_pending_ = false;  // Redraw was asked for while sending
  /// What the terminal shows, valid only for rows marked drawn.
  std::array<ScreenCell, ScreenModel::kColumns * ScreenModel::kRows> drawn_{};
  std::array<bool, ScreenModel::kRows> row_drawn_{};
  /// The colours the terminal is set to; -1 when unknown.
  int terminal_foreground_ = -1;
  int terminal_background_ = -1;
  /// Before the take-over: a colour was sent, and the cursor is at a line start.
  bool inline_coloured_ = false;
  bool inline_line_start_ = true;
};

}  // namespace wfy::console

#endif  // WFY_CONSOLE_TERMINAL_CONSOLE_H_
