// The text console: an 80x25 colour screen driven like a DOS CRT.
#ifndef WFY_CONSOLE_CONSOLE_H_
#define WFY_CONSOLE_CONSOLE_H_

#include <string_view>

namespace wfy::console {

/// Screen operations in DOS terms. Texts are code page 866 bytes; positions
/// are 1-based (column, row); cursor positions count inside the window.
class Console {
 public:
  virtual ~Console() = default;
  /// Back to 80x25 colour text mode: clears the screen, hides the cursor,
  /// makes the whole screen the window and puts the cursor at (1, 1).
  virtual void ResetScreen() = 0;
  virtual void SetTextColor(int colour) = 0;        // 0..15
  virtual void SetBackgroundColor(int colour) = 0;  // 0..7
  /// Confines output to columns left..right of rows top..bottom; cursor to (1, 1).
  virtual void SetWindow(int left, int top, int right, int bottom) = 0;
  virtual void GotoXY(int column, int row) = 0;
  /// Writes at the cursor in the current colours, wrapping at the window's edge.
  virtual void Write(std::string_view text) = 0;
  /// Moves to the first column of the next window row, scrolling the window.
  virtual void WriteLineEnd() = 0;
  /// Shows the one line of an unhandled I/O failure.
  virtual void ReportIoFailure(std::string_view line) = 0;
  /// Takes a line already written to the screen that a scheduler must not
  /// miss (a stop, a message not written). When standard output is not a
  /// terminal it goes to standard error as well, since a scheduler often
  /// drops standard output. A failed write there is ignored; an interruption
  /// that arrives while it waits goes on (platform::Interrupted), so that
  /// the run ends by it.
  virtual void CopyToStandardError(std::string_view line) = 0;
  /// Leaves the terminal usable: cursor shown, colours reset, prompt below.
  virtual void Finish() = 0;
};

}  // namespace wfy::console

#endif  // WFY_CONSOLE_CONSOLE_H_
