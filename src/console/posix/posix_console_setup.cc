// The console of a POSIX process: its terminal, or plain text.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "console/console_setup.h"
#include "console/plain_console.h"
#include "console/posix/posix_console_output.h"
#include "console/screen_model.h"
#include "console/terminal_console.h"
#include "platform/interruption.h"
#include "platform/posix/posix_signals.h"

namespace wfy::console {
namespace {

/// The full screen of this process's terminal, which also gives the
/// terminal back around a stop: Ctrl-Z shows the cursor and resets the
/// colours before the process stops, and a continue draws the screen again
/// (at the next check, or in Finish once the run is ending).
class ProcessTerminalConsole : public TerminalConsole {
 public:
  ProcessTerminalConsole(GlyphTable glyphs, bool colour)
      : TerminalConsole(DescriptorSink(STDOUT_FILENO, "standard output"), std::move(glyphs), colour) {
    platform::InstallStopHandlers(STDOUT_FILENO, colour ? "\x1b[0m\x1b[?25h" : "\x1b[?25h");
    platform::SetContinuedAction([this] { Redraw(); });
  }
  ~ProcessTerminalConsole() override { platform::SetContinuedAction(nullptr); }
};

}  // namespace

std::unique_ptr<Console> MakeHostConsole() {
  const bool is_tty = ::isatty(STDOUT_FILENO) == 1;
  winsize size{};
  if (!is_tty || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
  const ConsoleMode mode = DetectConsoleMode(is_tty, std::getenv("TERM"), size.ws_col, size.ws_row);
  const bool colour = ColoursWanted(std::getenv("NO_COLOR"));
  GlyphTable glyphs = GlyphTable::For(LocaleUsesUtf8());
  if (mode == ConsoleMode::kFullScreen) return std::make_unique<ProcessTerminalConsole>(std::move(glyphs), colour);
  return std::make_unique<PlainConsole>(DescriptorSink(STDOUT_FILENO, "standard output"),
                                        DescriptorSink(STDERR_FILENO, "standard error"), std::move(glyphs),
                                        is_tty ? PlainConsole::Output::kTerminal : PlainConsole::Output::kNotTerminal);
}

}  // namespace wfy::console
