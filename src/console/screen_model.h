// The 80x25 text screen as a DOS CRT keeps it: cells, colours, window, cursor.
#ifndef WFY_CONSOLE_SCREEN_MODEL_H_
#define WFY_CONSOLE_SCREEN_MODEL_H_

#include <array>
#include <string>
#include <string_view>

namespace wfy::console {

/// One character position: a code page 866 byte and its colours.
struct ScreenCell {
  unsigned char byte = ' ';
  unsigned char foreground = 7;  // 0..15
  unsigned char background = 0;  // 0..7
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

/// The screen's content and state, without any output. Positions are 1-based
/// (column, row); screen positions unless a name says "window".
class ScreenModel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kDefaultForeground = 7;  // light gray
  static constexpr int kDefaultBackground = 0;  // black

  /// A blank screen in light gray on black, the whole screen as the window.
  ScreenModel();

  /// Clears the whole screen, colours back to light gray on black, the whole
  /// screen as the window, cursor at (1, 1).
  void ResetScreen();
  /// Foreground for later writes; the low 4 bits count.
  void SetTextColor(int colour);
  /// Background for later writes; the low 3 bits count.
  void SetBackgroundColor(int colour);
  /// Makes columns left..right of rows top..bottom the window and puts the
  /// cursor at its top left corner. Invalid coordinates are ignored, as the
  /// DOS CRT does.
  void SetWindow(int left, int top, int right, int bottom);
  /// Moves the cursor to a window position; one outside the window is ignored.
  void GotoXY(int column, int row);
  /// Puts each byte at the cursor in the current colours. After the window's
  /// last column the cursor goes on at the start of the next window row.
  void Write(std::string_view text);
  /// Cursor to the first column of the next window row. Leaving the window's
  /// last row scrolls the window's content up one row: its top row is lost,
  /// its last row is cleared in the current colours; nothing outside changes.
  void WriteLineEnd();

  /// The cell at a screen position.
  const ScreenCell& Cell(int column, int row) const { return cells_[Index(column, row)]; }
  /// The 80 bytes of a screen row.
  std::string RowText(int row) const;
  /// The cursor's screen position.
  int CursorColumn() const { return left_ + x_ + 1; }
  int CursorRow() const { return top_ + y_ + 1; }
  /// The window's edges in screen positions.
  int WindowLeft() const { return left_ + 1; }
  int WindowTop() const { return top_ + 1; }
  int WindowRight() const { return right_ + 1; }
  int WindowBottom() const { return bottom_ + 1; }
  /// The current colours.
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }
  /// The lowest row holding anything visible (a non-blank byte or a coloured
  /// background); 0 when the screen is blank.
  int LowestUsedRow() const;

 private:
  static std::size_t Index(int column, int row) { return static_cast<std::size_t>((row - 1) * kColumns + (column - 1)); }
  /// Next window row; scrolls at the bottom.
  void NewLine();
  void ScrollWindowUp();

  std::array<ScreenCell, kColumns * kRows> cells_;
  int foreground_ = kDefaultForeground;
  int background_ = kDefaultBackground;
  // Window edges and cursor, 0-based; the cursor counts from the window's corner.
  int left_ = 0;
  int top_ = 0;
  int right_ = kColumns - 1;
  int bottom_ = kRows - 1;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace wfy::console

#endif  // WFY_CONSOLE_SCREEN_MODEL_H_
