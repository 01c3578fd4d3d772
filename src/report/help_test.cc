/*
 * Checks which request a command line gives and what the help and version texts hold on each host.
 * The request and help tests walk a table of cases and name the failing one through SCOPED_TRACE.
 * Most texts are looked up with Has as part of a line, so the wording around them may change,
 * while the help's line count, line length and characters have fixed limits.
 */
#include "report/help.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expected_version.h"

namespace wfy::report {
namespace {

using platform::HostKind;

// Near misses must stay kRun: capitals, a single dash, a second argument, or an option after the
// control file.
TEST(ReadRequest, OnlyTheOneArgumentAsksForHelpOrVersion) {
  const struct {
    std::vector<ShortText> args;
    HostKind host;
    Request request;
  } kCases[] = {
      {{"--help"}, HostKind::kPosix, Request::kHelp},
      {{"-h"}, HostKind::kPosix, Request::kHelp},
      {{"--version"}, HostKind::kPosix, Request::kVersion},
      {{"/?"}, HostKind::kWindows, Request::kHelp},
      {{"-h"}, HostKind::kWindows, Request::kHelp},
      {{"--version"}, HostKind::kWindows, Request::kVersion},
      {{"/?"}, HostKind::kPosix, Request::kRun},  // a file name there
      {{"--HELP"}, HostKind::kPosix, Request::kRun},
      {{"-help"}, HostKind::kPosix, Request::kRun},
      {{"-V"}, HostKind::kPosix, Request::kRun},
      {{"--help", "14/06"}, HostKind::kPosix, Request::kRun},
      {{"T-MAIL.CTL", "--version"}, HostKind::kPosix, Request::kRun},
      {{}, HostKind::kPosix, Request::kRun},
      {{"--list", "T-MAIL.CTL"}, HostKind::kPosix, Request::kList},
      {{"--list", "T-MAIL.CTL", "new"}, HostKind::kWindows, Request::kList},
      {{"--list"}, HostKind::kPosix, Request::kRun},  // too few: the usage screen
      {{"--list", "T-MAIL.CTL", "new", "x.log"}, HostKind::kPosix, Request::kRun},
      {{"T-MAIL.CTL", "--list"}, HostKind::kPosix, Request::kRun},
  };
  for (const auto& c : kCases) {
    // The empty argument list is a case too; its args[0] must not be read, hence "(none)".
    SCOPED_TRACE((c.args.empty() ? std::string("(none)") : c.args[0].str()) + " on " +
                 (c.host == HostKind::kWindows ? "Windows" : "POSIX"));
    EXPECT_EQ(c.request, ReadRequest(c.args, c.host));
  }
}

// A match has to lie within one line: a text that the help breaks across two lines is not found.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(HelpLines, FitOneScreenAndNameWhatASysopNeedsFirst) {
  const struct {
    HostKind host;
    std::vector<std::string> texts;
  } kCases[] = {
      {HostKind::kPosix,
       {"Usage: wfy <control file> <date> [log file]", "wfy --list <control file> [date]", "wfy --help | -h",
        "wfy --version", "WFY_DRIVE_C=/srv/fido/c", "128+n", "man wfy", "/usr/share/doc/wfy/guide.md"}},
      {HostKind::kWindows,
       {"Usage: wfy.exe <control file> <date> [log file]", "wfy.exe --list <control file> [date]",
        "wfy.exe --help | -h | /?", "wfy.exe --version", "set WFY_DRIVE_C=", "130, 149, 143", "README-WINDOWS.txt",
        "guide.md"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host == HostKind::kWindows ? "Windows" : "POSIX");
    const std::vector<std::string> lines = HelpLines(c.host);
    // An 80x25 screen shows them with the prompts before and after.
    EXPECT_LE(lines.size(), 22u);
    // The table is const, so the texts that both hosts share are added to a copy.
    std::vector<std::string> texts = c.texts;
    texts.insert(texts.end(), {"dd/mm", "14/06", "0      today", "-1  yesterday", "new    every chat not yet posted",
                               "WFYSENT.DAT", "i      one usage notification", "NO_COLOR", "TERM=dumb",
                               "Exit status: 0 done", "1 a stop", "64 wrong command line",
                               "2-5, 100, 101, 103 an I/O error", "203, 217"});
    for (const std::string& text : texts) EXPECT_TRUE(Has(lines, text)) << text;
    // Has finds any part of a line, so these digits may not occur even inside a longer number.
    EXPECT_FALSE(Has(lines, "102"));
    EXPECT_FALSE(Has(lines, "WFY_STATE_DIR"));
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 79u) << line;  // fits a line of an 80-column console
      // Accepts 0x20 to 0x7E. A byte such as 0xB3 fails whichever way char is defined: it is
      // negative where char is signed and above the range where it is not.
      for (char byte : line) EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << line;
    }
  }
}

TEST(VersionLines, NameTheProgramVersionAndLicence) {
  const std::vector<std::string> lines = VersionLines(HostKind::kPosix);
  // ASSERT rather than EXPECT: lines[0] and lines[1] are read next, so a shorter list must end the
  // test here.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::string("wfy (Wordferry) ") + support::kExpectedVersion, lines[0]);
  EXPECT_EQ("Copyright (c) 2026 The Wordferry authors", lines[1]);
  EXPECT_TRUE(Has(lines, "MIT licence"));
  EXPECT_EQ(std::string("wfy.exe (Wordferry) ") + support::kExpectedVersion, VersionLines(HostKind::kWindows)[0]);
  EXPECT_TRUE(Has(VersionLines(HostKind::kWindows), "LICENSE beside wfy.exe"));
}

}  // namespace
}  // namespace wfy::report
