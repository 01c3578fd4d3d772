#include "console/plain_console.h"

#include <string>

#include "platform/io_failure.h"

namespace wfy::console {

PlainConsole::PlainConsole(ConsoleSink out, ConsoleSink errors, GlyphTable glyphs, Output output)
    : out_(std::move(out)), errors_(std::move(errors)), glyphs_(std::move(glyphs)), output_(output) {}

void PlainConsole::Write(std::string_view text) {
  if (text.empty()) return;
  std::string bytes;
  glyphs_.Append(text, &bytes);
  out_(bytes);
}

void PlainConsole::WriteLineEnd() { out_("\n"); }

void PlainConsole::ReportIoFailure(std::string_view line) { WriteError(line); }

void PlainConsole::CopyToStandardError(std::string_view line) {
  if (output_ == Output::kNotTerminal) WriteError(line);
}

void PlainConsole::WriteError(std::string_view line) {
  std::string bytes;
  glyphs_.Append(line, &bytes);
  bytes += "\n";
  try {
    errors_(bytes);
  } catch (const platform::IoFailure&) {
    // Standard error is gone too; the exit status still tells. An
    // interruption goes on: the run must end by it, not go on to "Done!".
  }
}

}  // namespace wfy::console
