// A console that records what a run shows, for tests above the host layer.
#ifndef WFY_TESTS_SUPPORT_RECORDING_CONSOLE_H_
#define WFY_TESTS_SUPPORT_RECORDING_CONSOLE_H_

#include <string>
#include <utility>
#include <vector>

#include "console/console.h"

namespace wfy::support {

/// Keeps the screen's text as plain mode shows it ("\n" for a line end) and,
/// for each written text, the foreground colour it was written in.
class RecordingConsole : public console::Console {
 public:
  void ResetScreen() override {}
  void SetTextColor(int colour) override { colour_ = colour; }
  void SetBackgroundColor(int) override {}
  void SetWindow(int, int, int, int) override {}
  void GotoXY(int, int) override {}
  void Write(std::string_view text) override {
    text_.append(text);
    writes_.emplace_back(colour_, std::string(text));
  }
  void WriteLineEnd() override { text_ += '\n'; }
  void ReportIoFailure(std::string_view line) override { io_failures_.emplace_back(line); }
  void CopyToStandardError(std::string_view line) override { error_copies_.emplace_back(line); }
  void Finish() override { finished_ = true; }

  const std::string& text() const { return text_; }
  /// The colour the first write containing `text` was made in, or -1.
  int ColourOf(std::string_view text) const {
    for (const auto& [colour, written] : writes_)
      if (written.find(text) != std::string::npos) return colour;
    return -1;
  }
  int colour() const { return colour_; }
  const std::vector<std::string>& io_failures() const { return io_failures_; }
  /// The lines handed to CopyToStandardError.
  const std::vector<std::string>& error_copies() const { return error_copies_; }
  bool finished() const { return finished_; }

 private:
  std::string text_;
  std::vector<std::pair<int, std::string>> writes_;
  std::vector<std::string> io_failures_;
  std::vector<std::string> error_copies_;
  int colour_ = 7;
  bool finished_ = false;
};

}  // namespace wfy::support

#endif  // WFY_TESTS_SUPPORT_RECORDING_CONSOLE_H_
