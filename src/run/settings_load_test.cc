/*
 * Runs the whole program on a fake node and checks how the control file is read: once per run, and
 * at one fixed point on the screen. The first test counts opens of the file in both run modes. The
 * second makes the open, the read or the close fail and checks that the run ends there with a
 * single I/O stop line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io_failure.h"
#include "run/settings_load.h"
#include "support/node_fixture.h"

namespace wfy::run {
namespace {

using support::FakeNode;

// Passed as the first argument; LoadSettings takes the folder "C:\TMAIL\" from it and looks for
// the language file there.
constexpr const char* kCtl = "C:\\TMAIL\\T-MAIL.CTL";

// SysOp, Mail_In and Address must stay in this list, since LoadSettings stops the run when one of
// them is empty.
const std::vector<std::string> kControlLines = {
    "SysOp Sergey Sysop", "Mail_In C:\\TMAIL\\NETMAIL", "Mail_Out C:\\TMAIL\\NETMAIL", "Address 2:5020/1",
    "AKA 2:463/7",        "AKA 1:32767/9",              "Chat_Log CHAT.LOG",          "Chat_Log OLD.LOG",
    "Chat_Log C:\\GONE\\CHAT.LOG", "AddressAliases ALIASES.TXT"};

TEST(LoadSettings, TheControlFileIsReadOnceARunInEitherMode) {
  // "i" selects the usage notification, which asks for BBSname and Phone as well. Neither is in
  // kControlLines, and the run must still end with 0.
  for (const char* date : {"14/06", "i"}) {
    SCOPED_TRACE(date);
    FakeNode node(kControlLines);
    node.fs.AddFile("C:\\TMAIL\\CHAT.LOG", "--- 14/06 09:15 Chat with: Pavel Orlov, 2:5020/7\r\n");
    ASSERT_EQ(0, node.Run({kCtl, date}));
    EXPECT_EQ(1, node.fs.ReadOpens(kCtl));
    EXPECT_NE(std::string::npos, node.Log().find("Done!"));
  }
}

// The control file is read right after "Reading ...": a failure stops the
// run there, with the I/O stop line.
TEST(LoadSettings, AControlFileThatCannotBeReadStopsTheRunWhereItIsRead) {
  const struct {
    const char* name;
    void (*fail)(support::FakeFileSystem&);
    const char* line;
  } kCases[] = {
      {"open", [](support::FakeFileSystem& fs) { fs.FailOpen(kCtl, platform::DosError::kTooManyOpenFiles); },
       "I/O error 4 (too many open files) opening C:\\TMAIL\\T-MAIL.CTL"},
      {"read", [](support::FakeFileSystem& fs) { fs.FailRead(kCtl, platform::DosError::kAccessDenied); },
       "I/O error 5 (access denied) reading C:\\TMAIL\\T-MAIL.CTL"},
      {"close", [](support::FakeFileSystem& fs) { fs.FailClose(kCtl, platform::DosError::kDiskWriteError); },
       "I/O error 101 (disk write error) closing C:\\TMAIL\\T-MAIL.CTL"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNode node(kControlLines);
    c.fail(node.fs);
    EXPECT_NE(0, node.Run({kCtl, "14/06"}));
    EXPECT_EQ(std::vector<std::string>{c.line}, node.console.io_failures());
    const std::string reading = "Reading C:\\TMAIL\\T-MAIL.CTL:\n";
    const std::string& screen = node.console.text();
    // Keeps the subtraction below from wrapping around when the screen holds less text than
    // expected.
    ASSERT_GE(screen.size(), reading.size());
    // The screen must end with the "Reading" line, so no value such as the SysOp name was shown
    // after the failure.
    EXPECT_EQ(reading, screen.substr(screen.size() - reading.size()));
  }
}

}  // namespace
}  // namespace wfy::run
