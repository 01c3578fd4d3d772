/*
 * Chooses and builds the console for the process's standard output. MakeHostConsole gathers the
 * facts (terminal or not, size, TERM, NO_COLOR, locale), and DetectConsoleMode turns the first
 * three into a mode from its arguments alone. The full-screen console also registers a redraw for
 * when the process continues after a stop, and withdraws it when destroyed.
 */
#include "platform/console_setup.h"

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix_signals.h"
#endif

#include <cstdlib>
#include <cstring>

#include "platform/console_output.h"
#include "platform/interruption.h"
#include "platform/plain_console.h"
#include "platform/screen_model.h"
#include "platform/terminal_console.h"

namespace wfy::platform {

ConsoleMode DetectConsoleMode(bool stdout_is_tty, const char* term, int columns, int rows) {
  // The null test must come before the two that read through term.
  if (!stdout_is_tty || term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    return ConsoleMode::kPlain;
  }
  if (columns < ScreenModel::kColumns || rows < ScreenModel::kRows) return ConsoleMode::kPlain;
  return ConsoleMode::kFullScreen;
}

#ifndef _WIN32  // windows_console_setup.cc has the Windows console
namespace {

/// The full screen of this process's terminal, which also gives the
/// terminal back around a stop: Ctrl-Z shows the cursor and resets the
/// colours before the process stops, and a continue draws the screen again.
class ProcessTerminalConsole : public TerminalConsole {
 public:
  ProcessTerminalConsole(GlyphTable glyphs, bool colour)
      : TerminalConsole(DescriptorSink(STDOUT_FILENO, "standard output"), std::move(glyphs), colour) {
    InstallStopHandlers(STDOUT_FILENO, colour ? "\x1b[0m\x1b[?25h" : "\x1b[?25h");
    SetContinuedAction([this] { Redraw(); });
  }
  // The action captured this, so it must be withdrawn before the object is gone.
  ~ProcessTerminalConsole() override { SetContinuedAction(nullptr); }

  void Finish() override {
    // A continue that is still pending is drawn now, before the base class finishes the screen.
    if (TakeContinued()) Redraw();
    TerminalConsole::Finish();
  }
};

}  // namespace

std::unique_ptr<Console> MakeHostConsole() {
  const bool is_tty = ::isatty(STDOUT_FILENO) == 1;
  winsize size{};
  // When the size is unknown it stays 0 by 0, which is below the minimum and gives plain output.
  if (!is_tty || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
  const ConsoleMode mode = DetectConsoleMode(is_tty, std::getenv("TERM"), size.ws_col, size.ws_row);
  const char* no_color = std::getenv("NO_COLOR");
  // NO_COLOR set to an empty text counts as unset.
  const bool colour = no_color == nullptr || *no_color == '\0';
  GlyphTable glyphs = GlyphTable::For(LocaleUsesUtf8());
  if (mode == ConsoleMode::kFullScreen) return std::make_unique<ProcessTerminalConsole>(std::move(glyphs), colour);
  return std::make_unique<PlainConsole>(DescriptorSink(STDOUT_FILENO, "standard output"),
                                        DescriptorSink(STDERR_FILENO, "standard error"), std::move(glyphs),
                                        is_tty ? PlainConsole::Output::kTerminal : PlainConsole::Output::kNotTerminal);
}
#endif

}  // namespace wfy::platform
