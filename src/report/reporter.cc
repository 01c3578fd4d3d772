/*
 * Writes the run's messages to the console and the log, and ends a stopped run by throwing. Log
 * text passes through WriteLogBytes, which turns a failure into platform::IoFailure. Two flags
 * remember whether the screen or the log stands in the middle of a line, and notes wait until
 * neither does. Unless the reporter is quiet, a log must be attached before anything is logged; a
 * stop closes it and then throws RunStopped.
 */
#include "report/reporter.h"

#include <tuple>

#include "build_settings.h"
#include "clock/date_text.h"
#include "platform/dos_text.h"
#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "text/number_text.h"
#include "text/product.h"

namespace wfy::report {
namespace {

// Frame pieces of the banner; 0xB3 and 0xF0 are code page 866 box and Yo.
constexpr const char* kFrameLeft = " \xB3[-------=\xF0\xB3 ";
// A hex escape takes in every hex digit that follows it, so the character after each code must not
// be a digit or a letter from A to F.
constexpr const char* kFrameRight = " \xB3\xF0=-------]\xB3";

// Work window: columns 2 to 80 of rows 4 to 23.
constexpr int kWorkLeft = 2, kWorkTop = 4, kWorkRight = 80, kWorkBottom = 23;

// blanks is the indent. An entry starts after 15 blanks and its name and dash fill 12 characters,
// so 15 + 12 = 27 puts its further lines under the description.
struct UsageLine {
  int blanks;
  const char* text;
};
constexpr UsageLine kUsage[] = {
    {12, "Usage: WFY.EXE <language><tmail_ctl> <date> [log_name]"},
    {0, ""},
    {15, "language  - this is a letter, which designates"},
    {27, "the language of t-mail chat.log file."},
    {27, "Supported: R - russian, E - English."},
    {15, "tmail_ctl - this is the full name of your main"},
    {27, "t-mail control file (t-mail.ctl)"},
    {15, "date      - this is a date in dd/mm format."},
    {27, "Can also be \"0\" - means today,"},
    {27, "\"-1\", which means yesterday, or \"i\","},
    {27, "which will make Wordferry generate"},
    {27, "\"Usage Notification\" (See manual)."},
    {15, "log_name  - this is the name of log-file created"},
    {27, "by Wordferry. \"WFY.LOG\" is default."},
    {0, ""},
    {16, "See manual for finding out how does it work!!"},
};

}  // namespace

// The frames take 14 + 13 bytes, which leaves exactly 52 for the text between them in a line of
// 79.
ShortText BannerLine1() {
  return ShortText(kFrameLeft) + text::kProductName + ". CHAT.LOG -=> NetMail Smart Converter" +
         kFrameRight;
}

ShortText BannerLine2() { return ShortText(kFrameLeft) + build::kBannerNotice + kFrameRight; }

Reporter::Reporter(console::Console& console, platform::Clock& clock) : console_(console), clock_(clock) {}

void Reporter::AttachLog(std::unique_ptr<platform::OutputFile> log, const ShortText& log_path) {
  log_ = std::move(log);
  log_path_ = log_path;
}

void Reporter::SetTextColor(int colour) {
  if (!quiet_) console_.SetTextColor(colour);
}
void Reporter::SetBackgroundColor(int colour) {
  if (!quiet_) console_.SetBackgroundColor(colour);
}
void Reporter::WriteScreen(const ShortText& text) {
  if (quiet_) return;
  console_.Write(text.view());
  if (!text.empty()) screen_line_open_ = true;
}

void Reporter::WriteLineScreen(const ShortText& text) {
  if (quiet_) return;
  console_.Write(text.view());
  console_.WriteLineEnd();
  screen_line_open_ = false;
  WriteWaitingNotes();
}

void Reporter::WriteLogBytes(std::string_view bytes) {
  if (quiet_) return;
  // A missing log becomes an I/O stop here, before log_ is used.
  if (!log_) platform::CheckIo(platform::DosError::kFileNotOpen, "writing", log_path_.view());
  platform::CheckIo(log_->Write(bytes), "writing", log_path_.view());
  // Reached only after a successful write: "OK!" leaves the line open, "OK!" with a line end
  // closes it, and an empty write changes nothing.
  if (!bytes.empty()) log_line_open_ = !bytes.ends_with(platform::kLineEnd);
}

void Reporter::WriteLog(const ShortText& text) { WriteLogBytes(text.view()); }

void Reporter::WriteLineLog(const ShortText& text) {
  // One write per line, so that a line is never left half in the file.
  WriteLogBytes(text.str() + std::string(platform::kLineEnd));
  WriteWaitingNotes();
}

void Reporter::WriteBoth(const ShortText& text) {
  WriteScreen(text);
  WriteLog(text);
}

void Reporter::WriteLineBoth(const ShortText& text) {
  WriteLineScreen(text);
  WriteLineLog(text);
}

void Reporter::WriteLineLogFirst(const ShortText& text) {
  WriteLineLog(text);
  WriteLineScreen(text);
}

// The longest outcome line, with its line end.
constexpr std::size_t kOutcomeBytes = 512;

void Reporter::ReserveLogLine() {
  if (quiet_ || !log_) return;
  platform::CheckIo(log_->ReserveNextWrite(kOutcomeBytes), "writing", log_path_.view());
}

void Reporter::WriteOutcome(std::string_view line_start, const ShortText& outcome) {
  try {
    WriteLineLog(outcome);
  } catch (const platform::IoFailure&) {
    // The failed write left log_line_open_ as it was. With the start of the line already logged,
    // waiting notes therefore stay back here and do not go to the failing log.
    WriteLineScreen(outcome);
    console_.CopyToStandardError(std::string(line_start) + outcome.str());
    throw;
  }
  WriteLineScreen(outcome);
}

void Reporter::ShowBanner() {
  console_.ResetScreen();
  SetBackgroundColor(kBlack);
  SetTextColor(kYellow);
  WriteLineScreen(BannerLine1());
  SetTextColor(kLightCyan);
  WriteLineScreen(BannerLine2());
  console_.SetWindow(kWorkLeft, kWorkTop, kWorkRight, kWorkBottom);
}

void Reporter::WriteSessionHeader() {
  platform::DateTime now = clock_.Now();
  ShortText today = "0";
  // Rewrites "0" in place as the day and month of now, such as 05/03.
  clock::ParseDateArgument(today, now);
  WriteLineLog("---");
  WriteLineLog("Today: " + today + ", " + clock::TimeText(now));
}

void Reporter::CloseLog() {
  if (!log_) return;
  WriteLineLog("---");
  WriteLineLog();
  WriteLineLog();
  // Close runs even when Sync failed, and the earlier failure is the one reported. log_ is emptied
  // before CheckIo can throw, so a later ReleaseLog finds nothing to close again.
  platform::IoStatus status = log_->Sync();
  platform::IoStatus closed = log_->Close();
  log_.reset();
  platform::CheckIo(status.ok() ? closed : status, "closing", log_path_.view());
}

void Reporter::ReleaseLog() {
  if (!log_) return;
  std::ignore = log_->Sync();
  std::ignore = log_->Close();
  log_.reset();
}

void Reporter::LogInterruption(int signal) {
  if (!log_) return;
  try {
    if (log_line_open_) WriteLogBytes(platform::kLineEnd);
    WriteLineLog("Run interrupted by " + ShortText(platform::SignalName(signal)) + "!");
    CloseLog();
  } catch (const platform::IoFailure&) {
    log_.reset();
  }
}

void Reporter::NoteNotDone(std::string_view line) {
  not_done_ = true;
  console_.CopyToStandardError(line);
}

void Reporter::NoteUnreadableLastRead(const ShortText& lastread, std::uint16_t highest) {
  waiting_notes_.push_back("Cannot read " + lastread + "! New messages go above " + text::IntText(highest) +
                           ", the highest message number in the folder.");
  WriteWaitingNotes();
}

void Reporter::WriteWaitingNotes() {
  if (screen_line_open_ || log_line_open_ || waiting_notes_.empty()) return;
  // The list is emptied before writing because WriteLineBoth comes back into this method: finding
  // the notes still there, it would write them again without end.
  std::vector<ShortText> notes = std::move(waiting_notes_);
  waiting_notes_.clear();
  for (const ShortText& note : notes) {
    WriteLineBoth(note);
    console_.CopyToStandardError(note.view());
  }
}

// The colour is set back only once the log is closed. Should closing fail, its IoFailure leaves
// here in place of RunStopped.
void Reporter::EndRun(StopCause cause) {
  platform::MarkRunEnding();
  CloseLog();
  SetTextColor(kLightGray);
  throw RunStopped{cause};
}

void Reporter::ShowUsageAndStop() {
  constexpr const char* kLogLine = "Incorrect number of parametrs!";
  console_.GotoXY(1, 3);
  SetTextColor(kLightRed);
  for (const UsageLine& line : kUsage) WriteLineScreen(std::string(static_cast<std::size_t>(line.blanks), ' ') + line.text);
  WriteLineLog();
  WriteLineLog(kLogLine);
  console_.CopyToStandardError(kLogLine);
  EndRun(StopCause::kCommandLine);
}

void Reporter::FatalStop(const ShortText& message, StopCause cause) {
  // WriteLineScreen is silent in this state, so the message goes to the console directly. EndRun
  // does not return, so the lines below are not reached.
  if (quiet_) {
    console_.Write(message.view());
    console_.WriteLineEnd();
    console_.CopyToStandardError(message.view());
    EndRun(cause);
  }
  // The first line end finishes an open screen line, the second leaves a blank one. The log gets
  // neither, so there the message continues a line still open.
  console_.WriteLineEnd();
  console_.WriteLineEnd();
  SetTextColor(kLightRed);
  WriteLineBoth(message);
  console_.CopyToStandardError(message.view());
  EndRun(cause);
}

// A ShortText keeps 255 bytes and 19 come before the keyword, so of a keyword longer than 236
// bytes the end is lost, and the closing words with it.
void Reporter::FatalMissingKey(const ShortText& keyword) {
  FatalStop("Cannot find valid \"" + keyword + "\" variable in t-mail control file!");
}

}  // namespace wfy::report
