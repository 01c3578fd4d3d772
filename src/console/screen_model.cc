/*
 * Keeps the text screen in memory as one row-major array of cells and applies writes, window
 * changes and scrolling to it. Write and WriteLineEnd share one line advance, which scrolls only
 * when the cursor is on the window's last row. Edges and cursor are stored 0-based, so 1 is added
 * wherever a cell is addressed.
 */
#include "console/screen_model.h"

namespace wfy::console {

ScreenModel::ScreenModel() { ResetScreen(); }

void ScreenModel::ResetScreen() {
  foreground_ = kDefaultForeground;
  background_ = kDefaultBackground;
  cells_.fill(ScreenCell{' ', kDefaultForeground, kDefaultBackground});
  left_ = 0;
  top_ = 0;
  right_ = kColumns - 1;
  bottom_ = kRows - 1;
  x_ = 0;
  y_ = 0;
}

void ScreenModel::SetTextColor(int colour) { foreground_ = colour & 15; }

void ScreenModel::SetBackgroundColor(int colour) { background_ = colour & 7; }

void ScreenModel::SetWindow(int left, int top, int right, int bottom) {
  // Checked before anything is assigned, so a refused call leaves both window and cursor
  // untouched.
  if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom) return;
  left_ = left - 1;
  top_ = top - 1;
  right_ = right - 1;
  bottom_ = bottom - 1;
  x_ = 0;
  y_ = 0;
}

void ScreenModel::GotoXY(int column, int row) {
  if (column < 1 || row < 1 || column > right_ - left_ + 1 || row > bottom_ - top_ + 1) return;
  x_ = column - 1;
  y_ = row - 1;
}

void ScreenModel::Write(std::string_view text) {
  for (char c : text) {
    ScreenCell& cell = cells_[Index(left_ + x_ + 1, top_ + y_ + 1)];
    cell = ScreenCell{static_cast<unsigned char>(c), static_cast<unsigned char>(foreground_),
                      static_cast<unsigned char>(background_)};
    // Wraps right after the last column is filled, so the cursor never rests outside the window.
    // Filling the window's bottom right cell therefore scrolls at once.
    if (++x_ > right_ - left_) NewLine();
  }
}

void ScreenModel::WriteLineEnd() { NewLine(); }

void ScreenModel::NewLine() {
  x_ = 0;
  if (y_ < bottom_ - top_) {
    ++y_;
  } else {
    ScrollWindowUp();
  }
}

void ScreenModel::ScrollWindowUp() {
  // Copies from the top down, so each row is read before it is overwritten. A window of one row
  // skips this loop and is only cleared.
  for (int row = top_ + 1; row < bottom_ + 1; ++row) {
    for (int column = left_ + 1; column <= right_ + 1; ++column) {
      cells_[Index(column, row)] = cells_[Index(column, row + 1)];
    }
  }
  for (int column = left_ + 1; column <= right_ + 1; ++column) {
    cells_[Index(column, bottom_ + 1)] =
        ScreenCell{' ', static_cast<unsigned char>(foreground_), static_cast<unsigned char>(background_)};
  }
}

std::string ScreenModel::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) text.push_back(static_cast<char>(Cell(column, row).byte));
  return text;
}

int ScreenModel::LowestUsedRow() const {
  for (int row = kRows; row >= 1; --row) {
    for (int column = 1; column <= kColumns; ++column) {
      const ScreenCell& cell = Cell(column, row);
      // The foreground is left out because a blank shows none of it.
      if (cell.byte != ' ' || cell.background != kDefaultBackground) return row;
    }
  }
  return 0;
}

}  // namespace wfy::console
