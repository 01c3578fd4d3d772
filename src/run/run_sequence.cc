#include "run/run_sequence.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "clock/date_text.h"
#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "text/product.h"
#include "platform/host_kind.h"
#include "report/help.h"
#include "report/reporter.h"
#include "run/catch_up.h"
#include "run/chat_list.h"
#include "run/chat_log_pass.h"
#include "run/settings_load.h"
#include "run/usage_notification.h"

namespace wfy::run {
namespace {

constexpr const char* kDefaultLogName = "wfy.log";
constexpr const char* kUsageMode = "i";

// Opens the log for appending, or creates it with its creation header; when
// another run created it in the meantime, appends to that one. Returns false
// when any step failed; none is tested on its own.
bool OpenLog(Run& run) {
  platform::FileSystem& fs = run.host.fs;
  const ShortText& path = run.settings.LogPath;
  std::unique_ptr<platform::OutputFile> log;
  if (fs.FileExists(path)) {
    if (!fs.OpenAppend(path, &log).ok()) return false;
  } else if (!fs.CreateNew(path, &log).ok()) {
    if (!fs.FileExists(path) || !fs.OpenAppend(path, &log).ok()) return false;
  } else {
    std::string header = std::string("-=> ") + text::kProductName + " <=-\r\n" +
                         "       Log File       \r\n" + "\r\n\r\n";
    try {
      if (!log->Write(header).ok()) return false;
    } catch (const platform::Interrupted&) {
      // The log is there now: it is to tell of the interruption.
      run.report.AttachLog(std::move(log), path);
      throw;
    }
  }
  run.report.AttachLog(std::move(log), path);
  return true;
}

// The log failure stop: screen only, in the colours the console started with.
[[noreturn]] void StopForLogFailure(console::Console& console) {
  constexpr const char* kMessage = "CANNOT ACCESS LOG FILE!!!";
  console.WriteLineEnd();
  console.WriteLineEnd();
  console.Write(kMessage);
  console.WriteLineEnd();
  console.WriteLineEnd();
  console.WriteLineEnd();
  console.CopyToStandardError(kMessage);
  throw report::RunStopped{report::StopCause::kSetUp};
}

// Plain lines at the console's own cursor, in its own colours.
void ShowLines(console::Console& console, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    console.Write(line);
    console.WriteLineEnd();
  }
}

void CheckDate(Run& run) {
  report::Reporter& report = run.report;
  report.SetTextColor(report::kLightBlue);
  report.WriteScreen("Checking date... ");
  run.settings.DateText = run.args[1];
  run.settings.Now = run.host.clock.Now();
  clock::ParseDateArgument(run.settings.DateText, run.settings.Now);
  if (run.settings.DateText.empty()) {
    report.FatalStop("Invalid date format! Must be \"dd/mm\", \"0\", \"-1\" or \"i\"!",
                     report::StopCause::kCommandLine);
  }
  report.WriteLineScreen("OK!");
}

// The one line for a failure nobody expected: its own text up to a line end.
std::string UnexpectedFailureLine(std::string_view what) {
  what = what.substr(0, what.find_first_of("\r\n"));
  return "Runtime error " + std::to_string(kUnexpectedFailureStatus) + " (unexpected failure): " + std::string(what);
}

void Finish(Run& run) {
  platform::MarkRunEnding();  // the work is done: its last lines are written whatever comes
  run.report.SetTextColor(report::kLightBlue);
  run.report.WriteLineBoth("Done!");
  run.report.SetTextColor(report::kLightGray);
  run.report.CloseLog();
}

// Returns the exit status of a run that reached its end.
int Sequence(Run& run) {
  switch (report::ReadRequest(run.args, platform::kThisHost)) {
    case report::Request::kHelp:
      ShowLines(run.host.console, report::HelpLines(platform::kThisHost));
      return kFinishedStatus;
    case report::Request::kVersion:
      ShowLines(run.host.console, report::VersionLines(platform::kThisHost));
      return kFinishedStatus;
    case report::Request::kList:
      return ListChats(run);
    case report::Request::kRun:
      break;
  }
  run.settings.LogPath = run.args.size() >= 3 ? run.args[2] : ShortText(kDefaultLogName);
  if (!OpenLog(run)) StopForLogFailure(run.host.console);
  run.report.ShowBanner();
  run.report.WriteSessionHeader();
  if (run.args.size() < 2) run.report.ShowUsageAndStop();
  CheckDate(run);
  LoadSettings(run);
  if (run.settings.DateText == kUsageMode) {
    RunUsageNotification(run);
  } else if (run.settings.DateText == clock::kCatchUpText) {
    RunCatchUp(run);
  } else {
    RunChatLogPass(run);
  }
  Finish(run);
  return run.report.not_done() ? kFailedStatus : kFinishedStatus;
}

int StopStatus(report::StopCause cause) {
  switch (cause) {
    case report::StopCause::kSetUp: return kFailedStatus;
    case report::StopCause::kCommandLine: return kCommandLineStatus;
  }
  return kUnexpectedFailureStatus;
}

}  // namespace

int RunWordferry(Host host, const std::vector<std::string>& args) {
  std::vector<ShortText> words(args.begin(), args.end());
  Run run(host, std::move(words));
  run.settings = InitialRunSettings();
  run.numbers.OnUnreadableLastRead([&report = run.report](const ShortText& lastread, std::uint16_t highest) {
    report.NoteUnreadableLastRead(lastread, highest);
  });
  int status = kFinishedStatus;
  try {
    try {
      status = Sequence(run);
    } catch (...) {
      platform::MarkRunEnding();  // whatever ended it, the clean-up below runs to its end
      throw;
    }
  } catch (const report::RunStopped& stop) {
    status = StopStatus(stop.cause);
  } catch (const platform::IoFailure& failure) {
    host.console.ReportIoFailure(platform::IoFailureLine(failure));
    status = platform::DosErrorNumber(failure.code);
  } catch (const platform::Interrupted& interruption) {
    run.report.LogInterruption(interruption.signal);
    status = 128 + interruption.signal;
  } catch (const std::bad_alloc&) {
    platform::IoFailure failure(platform::DosError::kOutOfMemory, "allocating", "memory");
    host.console.ReportIoFailure(platform::IoFailureLine(failure));
    status = platform::DosErrorNumber(failure.code);
  } catch (const std::exception& failure) {
    host.console.ReportIoFailure(UnexpectedFailureLine(failure.what()));
    status = kUnexpectedFailureStatus;
  } catch (...) {
    host.console.ReportIoFailure(UnexpectedFailureLine("unknown exception"));
    status = kUnexpectedFailureStatus;
  }
  run.report.ReleaseLog();
  host.console.Finish();
  return status;
}

}  // namespace wfy::run
