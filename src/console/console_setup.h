// Choosing and building the console for the terminal the program runs on.
#ifndef WFY_CONSOLE_CONSOLE_SETUP_H_
#define WFY_CONSOLE_CONSOLE_SETUP_H_

#include <memory>

#include "console/console.h"

namespace wfy::console {

enum class ConsoleMode { kFullScreen, kPlain };

/// Full screen when standard output is a terminal, TERM is set and not
/// "dumb", and the terminal has at least 80 columns and 25 rows; plain otherwise.
ConsoleMode DetectConsoleMode(bool stdout_is_tty, const char* term, int columns, int rows);

/// Colours unless NO_COLOR (its value, or null when unset) is set and not
/// empty.
bool ColoursWanted(const char* no_color);

/// The console for this process: standard output (fd 1) decides the mode
/// (isatty, TERM, the window size), NO_COLOR switches colours off, and the
/// locale's character set decides the glyphs. A plain console reports I/O
/// failures on standard error (fd 2), and copies stop lines there when
/// standard output is not a terminal. On Windows the standard output
/// handle decides: a console that takes virtual-terminal sequences is drawn
/// on (UTF-16 output), anything else gets plain code page 866 bytes.
std::unique_ptr<Console> MakeHostConsole();

}  // namespace wfy::console

#endif  // WFY_CONSOLE_CONSOLE_SETUP_H_
