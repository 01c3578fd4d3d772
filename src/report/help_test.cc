#include "report/help.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expected_version.h"

namespace wfy::report {
namespace {

using platform::HostKind;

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
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE((c.args.empty() ? std::string("(none)") : c.args[0].str()) + " on " +
                 (c.host == HostKind::kWindows ? "Windows" : "POSIX"));
    EXPECT_EQ(c.request, ReadRequest(c.args, c.host));
  }
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(HelpLines, NameTheHostsCommandLineDatesEnvironmentStatusesAndMore) {
  const struct {
    HostKind host;
    std::vector<std::string> texts;
  } kCases[] = {
      {HostKind::kPosix,
       {"Usage: wfy <control file> <date> [log file]", "wfy --help | -h", "wfy --version", "WFY_DRIVE_C=/srv/fido/c",
        "LC_CTYPE", "128+n", "man wfy", "~/.local/state/wfy"}},
      {HostKind::kWindows,
       {"Usage: wfy.exe <control file> <date> [log file]", "wfy.exe --help | -h | /?", "wfy.exe --version",
        "set WFY_DRIVE_C=%CD%\\example-node", "%LOCALAPPDATA%\\wfy", "if errorlevel", "130, 149, 143", "README-WINDOWS.txt"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host == HostKind::kWindows ? "Windows" : "POSIX");
    const std::vector<std::string> lines = HelpLines(c.host);
    std::vector<std::string> texts = c.texts;
    // The date arguments, then the exit statuses.
    texts.insert(texts.end(), {"dd/mm", "  0      today", "  -1     yesterday", "  i      one", "  new    every",
                               "WFY_STATE_DIR", "NO_COLOR", "TERM", "  0             done", "  1             stopped",
                               "  64            wrong", "2-5, 100-103", "203, 217"});
    for (const std::string& text : texts) EXPECT_TRUE(Has(lines, text)) << text;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 79u) << line;  // fits a line of an 80-column console
      for (char byte : line) EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << line;
    }
  }
}

TEST(VersionLines, NameTheProgramVersionAndLicence) {
  const std::vector<std::string> lines = VersionLines(HostKind::kPosix);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::string("wfy (Wordferry) ") + testing::kExpectedVersion, lines[0]);
  EXPECT_EQ("Copyright (c) 2026 The Wordferry authors", lines[1]);
  EXPECT_TRUE(Has(lines, "MIT licence"));
  EXPECT_EQ(std::string("wfy.exe (Wordferry) ") + testing::kExpectedVersion, VersionLines(HostKind::kWindows)[0]);
  EXPECT_TRUE(Has(VersionLines(HostKind::kWindows), "LICENSE beside wfy.exe"));
}

}  // namespace
}  // namespace wfy::report
