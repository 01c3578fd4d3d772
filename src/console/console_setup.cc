/*
 * Decides from values handed in, without asking the system, whether the screen can be drawn and
 * whether colours are used.
 */
#include "console/console_setup.h"

#include <cstring>

#include "console/screen_model.h"

namespace wfy::console {

ConsoleMode DetectConsoleMode(bool stdout_is_tty, const char* term, int columns, int rows) {
  // The null test must come before the two that read the text of `term`.
  if (!stdout_is_tty || term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    return ConsoleMode::kPlain;
  }
  // A size reported as 0 by 0 fails here too and gives plain mode.
  if (columns < ScreenModel::kColumns || rows < ScreenModel::kRows) return ConsoleMode::kPlain;
  return ConsoleMode::kFullScreen;
}

bool ColoursWanted(const char* no_color) { return no_color == nullptr || *no_color == '\0'; }

}  // namespace wfy::console
