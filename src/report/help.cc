/*
 * Sorts the arguments into a help, version, list or ordinary run request, and builds the help and
 * version texts as lists of lines. The functions keep no state and print nothing: the caller gets
 * the request or the lines back. The host decides the program name and, in the help, also the path
 * examples, their quoting and the exit statuses of a signal.
 */
#include "report/help.h"

#include "text/product.h"

namespace wfy::report {
namespace {

using platform::HostKind;

// The version test compares this text byte for byte, so a change has to go into both.
constexpr const char* kCopyrightLine = "Copyright (c) 2026 The Wordferry authors";

}  // namespace

// The sizes are checked before args[0] is read, so an empty list gives kRun without being indexed.
// Words match exactly, capitals included: "--list T-MAIL.CTL new" is three arguments and gives
// kList, while "--list" alone reaches the word checks, matches none and gives kRun.
Request ReadRequest(const std::vector<ShortText>& args, HostKind host) {
  if ((args.size() == 2 || args.size() == 3) && args[0].view() == "--list") return Request::kList;
  if (args.size() != 1) return Request::kRun;
  const std::string& word = args[0].str();
  if (word == "--help" || word == "-h" || (host == HostKind::kWindows && word == "/?")) return Request::kHelp;
  if (word == "--version") return Request::kVersion;
  return Request::kRun;
}

std::vector<std::string> HelpLines(HostKind host) {
  const bool windows = host == HostKind::kWindows;
  // A std::string, so that + joins the usage lines; two plain literals could not be added.
  const std::string program = windows ? "wfy.exe" : "wfy";
  // One screen of 80x25: what a sysop needs first; the rest is in the guide.
  return {
      "Usage: " + program + " <control file> <date> [log file]    post chats as netmail",
      "       " + program + " --list <control file> [date]        which chats a run posts",
      "       " + program + (windows ? " --help | -h | /?" : " --help | -h") + "  |  " + program + " --version",
      "",
      "  date     dd/mm  the chats of that day, as the chat log writes it: 14/06",
      "           0      today's;   -1  yesterday's (what --list shows by default)",
      "           new    every chat not yet posted, kept in the ledger WFYSENT.DAT",
      "                  beside the control file: run it every night",
      "           i      one usage notification instead of chats",
      windows ? "  control file  T-Mail's main one, with t-mail.lng: C:\\TMAIL\\T-MAIL.CTL"
              : "  control file  T-Mail's main one, with t-mail.lng: 'C:\\TMAIL\\T-MAIL.CTL'",
      "  log file      appended to; default wfy.log in the current folder",
      "",
      windows ? "  set WFY_DRIVE_C=D:\\fido\\c   the folder drive C: stands for (also A to Z)"
              : "  WFY_DRIVE_C=/srv/fido/c   the folder drive C: stands for (also A to Z)",
      windows ? "  NO_COLOR=1   no colours;   TERM=dumb   plain lines"
              : "  NO_COLOR=1   no colours;   TERM=dumb   plain lines;   LANG: UTF-8 or not",
      "",
      "Exit status: 0 done (also with nothing to post), 1 a stop or a message not",
      "written, 64 wrong command line, 2-5, 100, 101, 103 an I/O error, 203, 217",
      windows ? "out of memory or a fault; 130, 149, 143 Ctrl-C, Ctrl-Break, console closed."
              : "out of memory or a fault; 128+n ended by signal n (130 Ctrl-C).",
      "",
      windows ? "More: README-WINDOWS.txt and guide.md beside wfy.exe."
              : "More: man wfy, and the guide: /usr/share/doc/wfy/guide.md",
  };
}

std::vector<std::string> VersionLines(HostKind host) {
  const bool windows = host == HostKind::kWindows;
  // Starting from a std::string lets the + signs join the name and the version into one line.
  return {
      std::string(windows ? "wfy.exe" : "wfy") + " (Wordferry) " + text::kVersionText,
      kCopyrightLine,
      "MIT licence: free to use, copy, change and pass on, without any warranty.",
      windows ? "The full text is in LICENSE beside wfy.exe."
              : "The full text: /usr/share/doc/wfy/copyright (from the package), LICENSE (sources).",
  };
}

}  // namespace wfy::report
