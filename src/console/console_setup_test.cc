/*
 * Checks the two decisions about the terminal with plain values, so no real terminal or
 * environment is needed.
 */
#include "console/console_setup.h"

#include <gtest/gtest.h>

namespace wfy::console {
namespace {

// Each plain case spoils one condition and keeps the others good, so that no other rule can hide a
// missing one. The sizes 79x25 and 80x24 fix the limits from below, and 80x25 shows that the limit
// itself is enough.
TEST(DetectConsoleMode, FullScreenOnlyOnARealTerminalOfFullSize) {
  const struct {
    const char* name;
    bool tty;
    const char* term;
    int columns;
    int rows;
    ConsoleMode mode;
  } kCases[] = {
      {"terminal 80x25", true, "xterm-256color", 80, 25, ConsoleMode::kFullScreen},
      {"larger terminal", true, "linux", 200, 60, ConsoleMode::kFullScreen},
      {"pipe or file", false, "xterm", 80, 25, ConsoleMode::kPlain},
      {"no TERM", true, nullptr, 80, 25, ConsoleMode::kPlain},
      {"empty TERM", true, "", 80, 25, ConsoleMode::kPlain},
      {"dumb terminal", true, "dumb", 80, 25, ConsoleMode::kPlain},
      {"too narrow", true, "xterm", 79, 25, ConsoleMode::kPlain},
      {"too short", true, "xterm", 80, 24, ConsoleMode::kPlain},
      {"size unknown", true, "xterm", 0, 0, ConsoleMode::kPlain},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.mode, DetectConsoleMode(c.tty, c.term, c.columns, c.rows));
  }
}

// An empty value counts as unset.
TEST(ColoursWanted, NoColorSetAndNotEmptySwitchesThemOff) {
  EXPECT_TRUE(ColoursWanted(nullptr));
  EXPECT_TRUE(ColoursWanted(""));
  EXPECT_FALSE(ColoursWanted("1"));
}

}  // namespace
}  // namespace wfy::console
