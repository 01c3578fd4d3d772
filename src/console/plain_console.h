// The plain console: screen text as a stream, for pipes, files and schedulers.
#ifndef WFY_CONSOLE_PLAIN_CONSOLE_H_
#define WFY_CONSOLE_PLAIN_CONSOLE_H_

#include <string_view>

#include "console/console.h"
#include "console/console_output.h"

namespace wfy::console {

/// Standard output receives exactly the text written to the screen, each
/// line end as LF, nothing wrapped. Screen reset, window, cursor moves and
/// colours send nothing. An I/O failure line goes to standard error only.
class PlainConsole : public Console {
 public:
  /// Whether standard output is a terminal: a reader there sees the lines
  /// that would otherwise be copied to standard error.
  enum class Output { kTerminal, kNotTerminal };

  /// `out` is standard output, `errors` standard error.
  PlainConsole(ConsoleSink out, ConsoleSink errors, GlyphTable glyphs, Output output);

  void ResetScreen() override {}
  void SetTextColor(int) override {}
  void SetBackgroundColor(int) override {}
  void SetWindow(int, int, int, int) override {}
  void GotoXY(int, int) override {}
  void Write(std::string_view text) override;
  void WriteLineEnd() override;
  /// A failure to write it is ignored; an interruption goes on.
  void ReportIoFailure(std::string_view line) override;
  /// Standard error receives the line only when standard output is not a
  /// terminal. A failure to write it is ignored; an interruption goes on.
  void CopyToStandardError(std::string_view line) override;
  void Finish() override {}

 private:
  /// The line and a line end to standard error; an I/O failure there is
  /// ignored, an interruption (the sink waited for room) goes on.
  void WriteError(std::string_view line);

  ConsoleSink out_;
  ConsoleSink errors_;
  GlyphTable glyphs_;
  Output output_;
};

}  // namespace wfy::console

#endif  // WFY_CONSOLE_PLAIN_CONSOLE_H_
