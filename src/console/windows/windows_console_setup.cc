// The Windows console: the same full-screen drawing through the console's
// virtual-terminal sequences, and plain text when output is redirected.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "console/console_output.h"
#include "console/console_setup.h"
#include "platform/io_failure.h"
#include "console/plain_console.h"
#include "console/screen_model.h"
#include "console/terminal_console.h"
#include "platform/windows/windows_error.h"
#include "platform/windows/windows_text.h"

namespace wfy::console {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

[[noreturn]] void ThrowWriteFailure(const std::string& name) {
  throw platform::IoFailure(platform::LastError(platform::DosError::kDiskWriteError), "writing", name);
}

using platform::kCp866;

/// Writes screen bytes (UTF-8 or code page 866, `code_page`) to a console as
/// UTF-16, so the glyphs come out right whatever code page the console is
/// set to.
ConsoleSink ConsoleWriter(HANDLE handle, std::string name, UINT code_page) {
  return [handle, name = std::move(name), code_page](std::string_view bytes) {
    const std::wstring wide = code_page == CP_UTF8 ? platform::WideFromUtf8(bytes) : platform::WideFromCp866(bytes);
    std::wstring_view rest(wide);
    while (!rest.empty()) {
      DWORD written = 0;
      if (!::WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) {
        ThrowWriteFailure(name);
      }
      if (written == 0) ThrowWriteFailure(name);
      rest.remove_prefix(written);
    }
  };
}

/// Writes the bytes as they are to a file or pipe.
ConsoleSink FileWriter(HANDLE handle, std::string name) {
  return [handle, name = std::move(name)](std::string_view bytes) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
      throw platform::IoFailure(platform::DosError::kFileNotOpen, "writing", name);
    }
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        ThrowWriteFailure(name);
      }
      if (written == 0) throw platform::IoFailure(platform::DosError::kDiskWriteError, "writing", name);
      bytes.remove_prefix(written);
    }
  };
}

/// A console receives UTF-16; a file or pipe the bytes of the glyph table
/// (code page 866 when standard output is redirected).
ConsoleSink Writer(HANDLE handle, std::string name, bool utf8_glyphs) {
  if (!IsConsole(handle)) return FileWriter(handle, std::move(name));
  return ConsoleWriter(handle, std::move(name), utf8_glyphs ? CP_UTF8 : kCp866);
}

/// The full-screen console with the console's own mode put back at the end.
class WindowsTerminalConsole : public TerminalConsole {
 public:
  WindowsTerminalConsole(HANDLE handle, DWORD original_mode, bool colour)
      : TerminalConsole(ConsoleWriter(handle, "standard output", CP_UTF8), GlyphTable::Utf8(), colour),
        handle_(handle),
        original_mode_(original_mode) {}
  ~WindowsTerminalConsole() override { Finish(); }

  void Finish() override {
    TerminalConsole::Finish();
    if (!restored_) {
      ::SetConsoleMode(handle_, original_mode_);
      restored_ = true;
    }
  }

 private:
  HANDLE handle_;
  DWORD original_mode_;
  bool restored_ = false;
};

}  // namespace

std::unique_ptr<Console> MakeHostConsole() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
  const bool colour = ColoursWanted(std::getenv("NO_COLOR"));

  DWORD original_mode = 0;
  bool drawing = false;
  int columns = 0;
  int rows = 0;
  if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &original_mode)) {
    // Without virtual-terminal sequences (an old console) the screen cannot
    // be drawn; the text is still shown in plain mode.
    drawing = ::SetConsoleMode(out, original_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                        DISABLE_NEWLINE_AUTO_RETURN) != 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (drawing && ::GetConsoleScreenBufferInfo(out, &info)) {
      columns = info.srWindow.Right - info.srWindow.Left + 1;
      rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
  }
  // A Windows console sets no TERM; one that is set (wine, a POSIX shell)
  // may still ask for plain text with "dumb".
  const char* term = std::getenv("TERM");
  if (DetectConsoleMode(drawing, term == nullptr ? "windows" : term, columns, rows) == ConsoleMode::kFullScreen) {
    return std::make_unique<WindowsTerminalConsole>(out, original_mode, colour);
  }
  if (drawing) ::SetConsoleMode(out, original_mode);
  // Standard output decides the glyphs: UTF-8 for a console, the code page
  // 866 bytes themselves for a file or pipe, like the messages and the log.
  const bool on_console = IsConsole(out);
  const bool utf8 = on_console;
  return std::make_unique<PlainConsole>(Writer(out, "standard output", utf8), Writer(errors, "standard error", utf8),
                                        GlyphTable::For(utf8),
                                        on_console ? PlainConsole::Output::kTerminal : PlainConsole::Output::kNotTerminal);
}

}  // namespace wfy::console
