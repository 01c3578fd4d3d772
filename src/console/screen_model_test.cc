/*
 * Checks ScreenModel through its public calls: wrapping, scrolling, limits of window and cursor,
 * colours and reset. Most tests start from a fixture with two banner lines, a mark in column 1 of
 * row 12, and a window of 79 columns by 20 rows whose corner is screen column 2, row 4. Cursor
 * moves count from that corner, while cells, row texts and the reported cursor use screen
 * positions.
 */
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace wfy::console {
namespace {

/// Columns first..last of a row.
std::string Text(const ScreenModel& screen, int row, int first = 1, int last = ScreenModel::kColumns) {
  // Both ends are inclusive: columns 2 to 18 become offset 1 and length 17.
  return screen.RowText(row).substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

/// The screen after the banner: two lines on the whole screen, then the work window.
class ScreenModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.ResetScreen();
    screen_.SetTextColor(14);
    screen_.Write(" BANNER ONE");
    screen_.WriteLineEnd();
    screen_.SetTextColor(11);
    screen_.Write(" BANNER TWO");
    screen_.WriteLineEnd();
    // Moved while the window is still the whole screen, so this is screen row 12.
    screen_.GotoXY(1, 12);
    screen_.Write("#");  // column 1 lies outside the work window
    screen_.SetWindow(2, 4, 80, 23);
  }
  ScreenModel screen_;
};

TEST_F(ScreenModelTest, WindowStartsAtItsTopLeftCorner) {
  EXPECT_EQ(2, screen_.CursorColumn());
  EXPECT_EQ(4, screen_.CursorRow());
  screen_.Write("Checking date... ");
  EXPECT_EQ("Checking date... ", Text(screen_, 4, 2, 18));
  EXPECT_EQ(19, screen_.CursorColumn());
}

TEST_F(ScreenModelTest, LongTextWrapsAtTheWindowsRightEdge) {
  std::string text;
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('A' + i % 26));
  screen_.Write(text);
  // The first 79 letters fill row 4 from column 2. The other 21 take columns 2 to 22 of row 5,
  // which leaves 58 blanks and the cursor in column 23.
  EXPECT_EQ(" " + text.substr(0, 79), Text(screen_, 4));
  EXPECT_EQ(" " + text.substr(79) + Blanks(58), Text(screen_, 5));
  EXPECT_EQ(23, screen_.CursorColumn());
  EXPECT_EQ(5, screen_.CursorRow());
}

TEST_F(ScreenModelTest, FillingARowExactlyMovesOnAtOnce) {
  // As on the DOS CRT: the 79th character of the window row moves the cursor
  // to the next row, so a line end after it leaves an empty row.
  screen_.Write(std::string(79, 'x'));
  EXPECT_EQ(2, screen_.CursorColumn());
  EXPECT_EQ(5, screen_.CursorRow());
  screen_.WriteLineEnd();
  screen_.Write("next");
  EXPECT_EQ(Blanks(80), Text(screen_, 5));
  EXPECT_EQ(" next", Text(screen_, 6, 1, 5));
}

TEST_F(ScreenModelTest, ScrollingMovesOnlyTheWindow) {
  for (int line = 1; line <= 25; ++line) {
    // Set before the last line, so only the final scroll clears its new row in background 1.
    if (line == 25) screen_.SetBackgroundColor(1);
    screen_.Write("Line " + std::to_string(line));
    screen_.WriteLineEnd();
  }
  EXPECT_EQ(" BANNER ONE", Text(screen_, 1, 1, 11));
  EXPECT_EQ(" BANNER TWO", Text(screen_, 2, 1, 11));
  EXPECT_EQ(14, screen_.Cell(2, 1).foreground);
  EXPECT_EQ(11, screen_.Cell(2, 2).foreground);
  EXPECT_EQ(Blanks(80), Text(screen_, 3));
  for (int row = 4; row <= 22; ++row) {
    SCOPED_TRACE(row);
    std::string expected = "Line " + std::to_string(row + 3);
    EXPECT_EQ(expected, Text(screen_, row, 2, 1 + static_cast<int>(expected.size())));
  }
  // The row that came in is cleared in the colours of the moment, inside the window only.
  EXPECT_EQ(Blanks(80), Text(screen_, 23));
  EXPECT_EQ(1, screen_.Cell(2, 23).background);
  EXPECT_EQ(1, screen_.Cell(80, 23).background);
  EXPECT_EQ(0, screen_.Cell(1, 23).background);
  EXPECT_EQ(2, screen_.CursorColumn());
  EXPECT_EQ(23, screen_.CursorRow());
  // Outside the window nothing moved.
  EXPECT_EQ('#', screen_.Cell(1, 12).byte);
  EXPECT_EQ(' ', screen_.Cell(1, 11).byte);
  EXPECT_EQ(Blanks(80), Text(screen_, 24));
  EXPECT_EQ(Blanks(80), Text(screen_, 25));
}

TEST_F(ScreenModelTest, WrappingOnTheLastRowScrolls) {
  // Window position (78, 20) is screen column 79, row 23. "ab" reaches the right edge and scrolls
  // up to row 22, then "cd" starts the cleared row.
  screen_.GotoXY(78, 20);
  screen_.Write("abcd");
  EXPECT_EQ("ab", Text(screen_, 22, 79, 80));
  EXPECT_EQ(" cd", Text(screen_, 23, 1, 3));
  EXPECT_EQ(23, screen_.CursorRow());
}

TEST_F(ScreenModelTest, GotoXYCountsInsideTheWindowAndIgnoresOutside) {
  screen_.GotoXY(1, 3);
  EXPECT_EQ(2, screen_.CursorColumn());
  EXPECT_EQ(6, screen_.CursorRow());
  screen_.GotoXY(79, 20);
  EXPECT_EQ(80, screen_.CursorColumn());
  EXPECT_EQ(23, screen_.CursorRow());
  // Each position is one step past a different edge of the 79 by 20 window, and the cursor must
  // stay where the last valid move put it.
  const int kOutside[][2] = {{0, 1}, {1, 0}, {80, 1}, {1, 21}};
  for (const auto& position : kOutside) {
    screen_.GotoXY(position[0], position[1]);
    EXPECT_EQ(80, screen_.CursorColumn());
    EXPECT_EQ(23, screen_.CursorRow());
  }
}

TEST_F(ScreenModelTest, EachCellKeepsTheColoursItWasWrittenIn) {
  screen_.SetTextColor(9);
  screen_.Write("A");
  screen_.SetTextColor(12);
  screen_.SetBackgroundColor(4);
  screen_.Write("B");
  // 24 & 15 leaves 8, and 15 & 7 below leaves 7.
  screen_.SetTextColor(8 + 16);  // only the low four bits count
  screen_.SetBackgroundColor(7 + 8);
  screen_.Write("C");
  EXPECT_EQ((ScreenCell{'A', 9, 0}), screen_.Cell(2, 4));
  EXPECT_EQ((ScreenCell{'B', 12, 4}), screen_.Cell(3, 4));
  EXPECT_EQ((ScreenCell{'C', 8, 7}), screen_.Cell(4, 4));
  // The next cell was not written, so it keeps the colours of the reset, whatever the current ones
  // are.
  EXPECT_EQ((ScreenCell{' ', 7, 0}), screen_.Cell(5, 4));
}

TEST_F(ScreenModelTest, InvalidWindowIsIgnored) {
  // Each entry breaks one rule: left below 1, top below 1, right past 80, bottom past 25, left
  // beyond right.
  const int kInvalid[][4] = {{0, 4, 80, 23}, {2, 0, 80, 23}, {2, 4, 81, 23}, {2, 4, 80, 26}, {10, 4, 9, 23}};
  for (const auto& w : kInvalid) {
    screen_.SetWindow(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(2, screen_.WindowLeft());
    EXPECT_EQ(4, screen_.WindowTop());
    EXPECT_EQ(80, screen_.WindowRight());
    EXPECT_EQ(23, screen_.WindowBottom());
  }
}

TEST_F(ScreenModelTest, ResetClearsEverything) {
  screen_.SetTextColor(12);
  screen_.SetBackgroundColor(1);
  screen_.Write("text");
  screen_.ResetScreen();
  // Covers all 25 rows, since the reset must also clear the banners and the mark outside the
  // fixture's window.
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      ASSERT_EQ((ScreenCell{' ', 7, 0}), screen_.Cell(column, row));
    }
  }
  EXPECT_EQ(1, screen_.CursorColumn());
  EXPECT_EQ(1, screen_.CursorRow());
  EXPECT_EQ(80, screen_.WindowRight());
  EXPECT_EQ(25, screen_.WindowBottom());
  EXPECT_EQ(7, screen_.Foreground());
  EXPECT_EQ(0, screen_.Background());
  EXPECT_EQ(0, screen_.LowestUsedRow());
}

TEST_F(ScreenModelTest, LowestUsedRowSeesTextAndColouredBlanks) {
  // The mark in row 12 counts; the empty window reaching down to row 23 does not.
  EXPECT_EQ(12, screen_.LowestUsedRow());
  screen_.GotoXY(1, 15);
  screen_.Write("x");
  // Window row 15 is screen row 4 + 15 - 1 = 18.
  EXPECT_EQ(18, screen_.LowestUsedRow());
  screen_.GotoXY(1, 17);
  screen_.SetBackgroundColor(2);
  // A space counts here only through its background 2, in screen row 20.
  screen_.Write(" ");
  EXPECT_EQ(20, screen_.LowestUsedRow());
}

TEST(ScreenModel, WholeScreenWindowScrollsTheWholeScreen) {
  ScreenModel screen;
  // The first 24 line ends move the cursor down to row 25 and the last two scroll, so L1 and L2
  // are lost.
  for (int line = 1; line <= 26; ++line) {
    screen.Write("L" + std::to_string(line));
    screen.WriteLineEnd();
  }
  EXPECT_EQ("L3 ", Text(screen, 1, 1, 3));
  EXPECT_EQ("L26", Text(screen, 24, 1, 3));
  EXPECT_EQ(Blanks(80), Text(screen, 25));
}

}  // namespace
}  // namespace wfy::console
