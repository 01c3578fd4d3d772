// Reporting to the screen and to the log, and the orderly ends of a run.
#ifndef WFY_REPORT_REPORTER_H_
#define WFY_REPORT_REPORTER_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "console/console.h"
#include "platform/file_system.h"
#include "text/short_text.h"

namespace wfy::report {

/// Why a run stopped before its finish; the exit status tells a scheduler.
enum class StopCause {
  kSetUp,        // a file, folder or setting the run needs, the log, a message
  kCommandLine,  // too few arguments, a date argument that is no date
};

/// Thrown by the stops once the screen and the log are finished; the run
/// driver catches it and ends the process with the cause's exit status.
struct RunStopped {
  StopCause cause;
};

/// Screen colours the program uses.
enum Colour : int {
  kBlack = 0,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightCyan = 11,
  kLightRed = 12,
  kYellow = 14,
};

/// Owns the open log (LogFile) and writes every report of the run. Log writes
/// reach the file at once; a failed one throws platform::IoFailure.
class Reporter {
 public:
  Reporter(console::Console& console, platform::Clock& clock);

  /// Takes over the open log; `log_path` names it in failure reports.
  void AttachLog(std::unique_ptr<platform::OutputFile> log, const ShortText& log_path);
  /// From now on shows and logs nothing but the line of a stop (a listing
  /// reads the settings without their lines, and keeps no log).
  void BeQuiet() { quiet_ = true; }

  void SetTextColor(int colour);
  void SetBackgroundColor(int colour);
  void WriteScreen(const ShortText& text);
  void WriteLineScreen(const ShortText& text = ShortText());
  /// The screen first, then the same bytes to the log.
  void WriteBoth(const ShortText& text);
  void WriteLineBoth(const ShortText& text);
  /// The line to the log first, then to the screen: for what has already
  /// happened on the disk, which the log tells even when the screen fails.
  void WriteLineLogFirst(const ShortText& text);
  /// Before a message is put in place: readies the log for the line that
  /// will tell of it (room on its disk, its writers' turn), so that a message
  /// in place always has its line. A log that cannot be readied stops the
  /// run (its I/O stop, naming the log) while the message is still aside.
  void ReserveLogLine();
  /// The end of the line that `line_start` began (a "Creating MSG [...]... "),
  /// for a message just put in place or not: `outcome` to the log first, then
  /// to the screen. Should the log fail even so, the screen and standard
  /// error still say it, and then the run ends with the log's I/O stop.
  void WriteOutcome(std::string_view line_start, const ShortText& outcome);
  /// Log only.
  void WriteLog(const ShortText& text);
  void WriteLineLog(const ShortText& text = ShortText());

  /// Resets the screen, shows the two banner lines and moves to the work window.
  void ShowBanner();
  /// "---" and "Today: dd/mm, hh:mm:ss" to the log.
  void WriteSessionHeader();
  /// Usage text on the screen, "Incorrect number of parametrs!" in the log
  /// (and on standard error when standard output is not a terminal).
  [[noreturn]] void ShowUsageAndStop();
  /// The message on the screen and in the log (and on standard error when
  /// standard output is not a terminal), then the end of the run.
  [[noreturn]] void FatalStop(const ShortText& message, StopCause cause = StopCause::kSetUp);
  /// FatalStop for a control-file keyword that is missing or unusable.
  [[noreturn]] void FatalMissingKey(const ShortText& keyword);
  /// "---" and two empty lines to the log, flushes it to disk and closes it.
  /// Nothing when the log is not open.
  void CloseLog();
  /// Flushes the log to disk and closes it without writing to it, when it is
  /// still open (after an I/O stop). Their failures are ignored: the run
  /// already ends with a failure of its own.
  void ReleaseLog();
  /// Ends the log of a run interrupted by `signal`: one line saying so (on
  /// a line of its own), then the closing lines. Called once the run is
  /// ending, when no check throws; a log that fails now (IoFailure) cannot be
  /// helped and is let go, and the exit status tells anyway.
  void LogInterruption(int signal);

  /// Records that the run could not do something it should have (write a
  /// message, read a chat log that is there); `line` is its whole screen
  /// line, which a scheduler must see (standard error, in plain mode).
  void NoteNotDone(std::string_view line);
  /// The run then ends with status 1.
  bool not_done() const { return not_done_; }
  /// Tells that the mail folder's `lastread` is there but could not be read,
  /// and that its messages were numbered above `highest`, the highest message
  /// number in the folder, instead: one line on the screen and in the log
  /// (and on standard error when standard output is not a terminal). While a
  /// line is being written (a "Creating MSG [...]... " waiting for its
  /// outcome) the note waits, and follows as soon as that line has ended on
  /// the screen and in the log.
  void NoteUnreadableLastRead(const ShortText& lastread, std::uint16_t highest);

 private:
  [[noreturn]] void EndRun(StopCause cause);
  void WriteLogBytes(std::string_view bytes);
  /// Writes the notes that waited for the screen's and the log's lines to
  /// end, once both have.
  void WriteWaitingNotes();

  console::Console& console_;
  platform::Clock& clock_;
  std::unique_ptr<platform::OutputFile> log_;
  ShortText log_path_;
  bool log_line_open_ = false;  // the last log write did not end a line
  bool screen_line_open_ = false;  // text went to the screen after its last line end
  std::vector<ShortText> waiting_notes_;
  bool not_done_ = false;
  bool quiet_ = false;
};

/// Banner lines 1 and 2 (79 bytes each, code page 866).
ShortText BannerLine1();
ShortText BannerLine2();

}  // namespace wfy::report

#endif  // WFY_REPORT_REPORTER_H_
