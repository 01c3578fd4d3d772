// The plain console: screen text as a stream, for pipes, files and schedulers.
#ifndef WFY_PLATFORM_PLAIN_CONSOLE_H_
#define WFY_PLATFORM_PLAIN_CONSOLE_H_

#include <string_view>

#include "platform/console.h"
#include "platform/console_output.h"

namespace wfy::platform {

/// Standard output receives exactly the text written to the screen, each
/// line end as LF, nothing wrapped. Screen reset, window, cursor moves and
/// colours send nothing. An I/O failure line goes to standard error only.
class PlainConsole : public Console {
 public:
  /// `out` is standard output, `errors` standard error.
  PlainConsole(ConsoleSink out, ConsoleSink errors, GlyphTable glyphs);

  void ResetScreen() override {}
  void SetTextColor(int) override {}
  void SetBackgroundColor(int) override {}
  void SetWindow(int, int, int, int) override {}
  void GotoXY(int, int) override {}
  void Write(std::string_view text) override;
  void WriteLineEnd() override;
  /// Never throws.
  void ReportIoFailure(std::string_view line) override;
  void Finish() override {}

 private:
  ConsoleSink out_;
  ConsoleSink errors_;
  GlyphTable glyphs_;
};

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_PLAIN_CONSOLE_H_
