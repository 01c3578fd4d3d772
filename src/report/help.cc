#include "report/help.h"

#include "text/product.h"

namespace wfy::report {
namespace {

using platform::HostKind;

constexpr const char* kCopyrightLine = "Copyright (c) 2026 The Wordferry authors";

}  // namespace

Request ReadRequest(const std::vector<ShortText>& args, HostKind host) {
  if (args.size() != 1) return Request::kRun;
  const std::string& word = args[0].str();
  if (word == "--help" || word == "-h" || (host == HostKind::kWindows && word == "/?")) return Request::kHelp;
  if (word == "--version") return Request::kVersion;
  return Request::kRun;
}

std::vector<std::string> HelpLines(HostKind host) {
  const bool windows = host == HostKind::kWindows;
  const std::string program = windows ? "wfy.exe" : "wfy";
  std::vector<std::string> lines = {
      "Usage: " + program + " <control file> <date> [log file]",
      "       " + program + (windows ? " --help | -h | /?" : " --help | -h"),
      "       " + program + " --version",
      "",
      "Posts the chats of one day of a T-Mail chat log (with \"new\": of every day",
      "not yet posted) as netmail messages for the sysop in the node's inbound",
      "netmail folder (Mail_In), and appends the run's story to the log.",
      "",
  };
  if (windows) {
    lines.insert(lines.end(), {
        "  control file  T-Mail's main control file, with t-mail.lng beside it,",
        "                e.g. C:\\TMAIL\\T-MAIL.CTL or \\\\server\\fido\\TMAIL\\T-MAIL.CTL",
    });
  } else {
    lines.insert(lines.end(), {
        "  control file  T-Mail's main control file, with t-mail.lng beside it,",
        "                e.g. 'C:\\TMAIL\\T-MAIL.CTL' (drive C: as WFY_DRIVE_C says)",
        "                or /srv/fido/tmail/t-mail.ctl",
    });
  }
  lines.insert(lines.end(), {
      "  date          dd/mm  that day, as the chat log writes it, e.g. 14/06",
      "                0      today",
      "                -1     yesterday",
      "                i      one usage notification instead of the chats",
      "                new    every day not yet posted, up to yesterday: a night",
      "                       missed is posted by the next run, and a second run",
      "                       posts nothing (the node's record keeps the last day)",
      "  log file      the log to append to; default wfy.log in the current folder",
      "",
      "Environment:",
  });
  if (windows) {
    lines.insert(lines.end(), {
        "  WFY_DRIVE_A ... WFY_DRIVE_Z  when set, the folder a drive letter stands",
        "                for, e.g. set WFY_DRIVE_C=%CD%\\example-node",
        "  WFY_STATE_DIR the folder of the records of \"new\" runs; default",
        "                %LOCALAPPDATA%\\wfy",
        "  NO_COLOR      any non-empty value: no colours",
        "  TERM          dumb: plain lines instead of the 80x25 screen",
        "",
        "Exit status (test it with \"if errorlevel\" from the highest number down):",
    });
  } else {
    lines.insert(lines.end(), {
        "  WFY_DRIVE_A ... WFY_DRIVE_Z  the folder a DOS drive letter stands for,",
        "                e.g. WFY_DRIVE_C=/srv/fido/c; a drive without one is missing",
        "  WFY_STATE_DIR the folder of the records of \"new\" runs; default",
        "                $XDG_STATE_HOME/wfy or ~/.local/state/wfy",
        "  NO_COLOR      any non-empty value: no colours",
        "  TERM          unset or dumb: plain lines instead of the 80x25 screen",
        "  LANG, LC_ALL, LC_CTYPE  a UTF-8 locale shows the texts as UTF-8",
        "",
        "Exit status:",
    });
  }
  lines.insert(lines.end(), {
      "  0             done, also when nothing was posted (the log tells what was)",
      "  1             stopped at set-up (a file, folder or setting missing, the log",
      "                not accessible), or a message could not be written; \"new\":",
      "                the record damaged or held by another run, or a day not",
      "                posted whole (a chat log not found): the next run redoes it",
      "  64            wrong command line: too few arguments, or not a date",
      "  2-5, 100-103  I/O error, named in one line",
      "  203, 217      out of memory, unexpected failure",
  });
  if (windows) {
    lines.insert(lines.end(), {
        "  130, 149, 143 ended by Ctrl-C, Ctrl-Break, the console's close",
        "",
        "More: README-WINDOWS.txt beside wfy.exe.",
    });
  } else {
    lines.insert(lines.end(), {
        "  128+n         ended by signal n (129 HUP, 130 INT, 131 QUIT, 143 TERM)",
        "",
        "More: man wfy, and README.md in /usr/share/doc/wfy (from the package).",
    });
  }
  return lines;
}

std::vector<std::string> VersionLines(HostKind host) {
  const bool windows = host == HostKind::kWindows;
  return {
      std::string(windows ? "wfy.exe" : "wfy") + " (Wordferry) " + text::kVersionText,
      kCopyrightLine,
      "MIT licence: free to use, copy, change and pass on, without any warranty.",
      windows ? "The full text is in LICENSE beside wfy.exe."
              : "The full text: /usr/share/doc/wfy/copyright (from the package), LICENSE (sources).",
  };
}

}  // namespace wfy::report
