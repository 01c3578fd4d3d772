// The settings load seen from outside: each stop, with the screen and the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/e2e_support.h"
#include "support/node_fixture.h"

namespace wfy::e2e {
namespace {

using support::DosLines;
using support::LanguageFileBytes;

// The log ends its lines with CRLF where the screen has a bare LF, so the same stop text is
// written in both forms in the table below. After the message come a "---" line and two empty
// lines, which close the session's entry.
std::string StopEntry(const std::string& message) { return message + "\r\n---\r\n\r\n\r\n"; }

// What a language file made by LanguageFileBytes(130) shows on the screen. Strings 120 and 126
// both lie within 130; with LanguageFileBytes(100) they are past the end, and the short-file case
// expects them empty.
const std::string kLanguageLines = "Reading t-mail.lng:\n  Str#120='Chat with:'\n  Str#126='end of chat'\n";

// One set-up stop: what lies in the folder, how the program is called, and the exact texts it must
// leave. `screen` and `log` hold only what differs between cases; the test takes off the banner
// and puts the headers in front.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // relative path -> bytes ("/" at the end: a folder)
  std::vector<std::string> args;
  std::string screen;  // after the banner
  std::string log;     // after the creation header and the session header
};

// Entries are laid in the order listed. The bytes of a folder entry are ignored, and a path must
// not be empty, because its last character is read to tell folder from file.
void Lay(const TempDir& dir, const Case& c) {
  for (const auto& [path, bytes] : c.files) {
    if (path.back() == '/') {
      MakeDirs(dir / path);
    } else {
      WriteFile(dir / path, bytes);
    }
  }
}

TEST(SettingsLoadE2E, StopsWithTheirScreenAndLog) {
  // Starts after the "Checking date" line, which each case adds itself, and ends where the control
  // file's variables begin to be echoed, so a case appends just the variables read before its
  // stop.
  const std::string ctl_start = "Searching for t-mail.lng... OK!\n" + kLanguageLines +
                                "Searching for T-MAIL.CTL... OK!\nReading T-MAIL.CTL:\n";
  // The cases follow the order of the load: language file, control file, SysOp, Mail_In, Address,
  // Chat_Log. Each one satisfies the checks before its own, or an earlier stop would hide the one
  // meant. In the Address case, "netmail/" on disk must satisfy "NETMAIL\" in the control file,
  // and "AddressAliases x" must not pass for an Address. In the last case the AKA holding only ";
  // nothing" ends the list: 2:5020/1.1 is shown, 1:1/1 after it is not.
  const Case kCases[] = {
      {"language and control file missing: only the language file is reported",
       {},
       {"T-MAIL.CTL", "0"},
       "Checking date... OK!\nSearching for t-mail.lng... \n\nCannot find t-mail language file!\n",
       StopEntry("Cannot find t-mail language file!")},
      {"control file missing",
       {{"t-mail.lng", LanguageFileBytes(130)}},
       {"T-MAIL.CTL", "i"},
       "Checking date... OK!\nSearching for t-mail.lng... OK!\n" + kLanguageLines +
           "Searching for T-MAIL.CTL... \n\nCannot find t-mail control file!\n",
       StopEntry("Cannot find t-mail control file!")},
      {"no SysOp: the empty value is shown before the stop",
       {{"t-mail.lng", LanguageFileBytes(130)}, {"T-MAIL.CTL", DosLines({"Mail_In NETMAIL", "Address 2:5020/1"})}},
       {"T-MAIL.CTL", "0"},
       "Checking date... OK!\n" + ctl_start +
           "  SysOp name: \n\n\nCannot find valid \"SysOp\" variable in t-mail control file!\n",
       StopEntry("Cannot find valid \"SysOp\" variable in t-mail control file!")},
      {"Mail_In naming a missing folder",
       {{"t-mail.lng", LanguageFileBytes(130)},
        {"T-MAIL.CTL", DosLines({"SysOp John Smith", "Mail_In NETMAIL\\", "Address 2:5020/1"})}},
       {"T-MAIL.CTL", "0"},
       "Checking date... OK!\n" + ctl_start +
           "  SysOp name: John Smith\n  Inbound netmail: NETMAIL\\\n\n\n"
           "Cannot find valid \"Mail_In\" variable in t-mail control file!\n",
       StopEntry("Cannot find valid \"Mail_In\" variable in t-mail control file!")},
      {"no Mail_In",
       {{"t-mail.lng", LanguageFileBytes(130)}, {"T-MAIL.CTL", DosLines({"SysOp John Smith", "Address 2:5020/1"})}},
       {"T-MAIL.CTL", "0"},
       "Checking date... OK!\n" + ctl_start +
           "  SysOp name: John Smith\n  Inbound netmail: \n\n\n"
           "Cannot find valid \"Mail_In\" variable in t-mail control file!\n",
       StopEntry("Cannot find valid \"Mail_In\" variable in t-mail control file!")},
      {"no Address",
       {{"t-mail.lng", LanguageFileBytes(130)},
        {"netmail/", ""},
        {"T-MAIL.CTL", DosLines({"SysOp John Smith", "Mail_In NETMAIL\\", "AddressAliases x"})}},
       {"T-MAIL.CTL", "0"},
       "Checking date... OK!\n" + ctl_start +
           "  SysOp name: John Smith\n  Inbound netmail: NETMAIL\\\n  Address: \n\n\n"
           "Cannot find valid \"Address\" variable in t-mail control file!\n",
       StopEntry("Cannot find valid \"Address\" variable in t-mail control file!")},
      {"short language file: empty markers, and the run goes on to the next stop",
       {{"t-mail.lng", LanguageFileBytes(100)},
        {"NETMAIL/", ""},
        {"T-MAIL.CTL", DosLines({"SysOp John Smith", "Mail_In NETMAIL", "Address 2:5020/1", "AKA 2:5020/1.1",
                              "AKA ; nothing", "AKA 1:1/1"})}},
       {"T-MAIL.CTL", "0"},
       "Checking date... OK!\nSearching for t-mail.lng... OK!\nReading t-mail.lng:\n  Str#120=''\n  Str#126=''\n"
       "Searching for T-MAIL.CTL... OK!\nReading T-MAIL.CTL:\n"
       "  SysOp name: John Smith\n  Inbound netmail: NETMAIL\n  Address: 2:5020/1\n  AKA: 2:5020/1.1\n"
       "AddressAliases variable not defined! Address aliases not used!\n\n\n"
       "Cannot find valid \"Chat_Log\" variable in t-mail control file!\n",
       "AddressAliases variable not defined! Address aliases not used!\r\n" +
           StopEntry("Cannot find valid \"Chat_Log\" variable in t-mail control file!")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for every case: the expected log begins with the creation header, which fits
    // only a log that this run created.
    TempDir dir;
    Lay(dir, c);
    RunResult run = RunWfy(dir.path(), c.args, {{"LC_ALL", "C"}});
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(c.screen, AfterBanner(run.out));
    // No case gives a log name as third argument, so the log is looked for as wfy.log in the
    // folder of the run.
    EXPECT_TRUE(LogMatches(CreationHeader() + SessionHeader() + c.log, ReadFile(dir / "wfy.log")));
  }
}

TEST(SettingsLoadE2E, ReadOnlyControlFileIsNotFound) {
  TempDir dir;
  WriteFile(dir / "t-mail.lng", LanguageFileBytes(130));
  WriteFile(dir / "T-MAIL.CTL", DosLines({"SysOp John Smith"}));
  // The file stays readable and loses only its write permission, yet the run must report it
  // exactly as if it were missing. The mode is set after the file has been written.
  chmod((dir / "T-MAIL.CTL").c_str(), 0444);
  RunResult run = RunWfy(dir.path(), {"T-MAIL.CTL", "0"}, {{"LC_ALL", "C"}});
  EXPECT_EQ(1, run.exit_status);
  EXPECT_NE(std::string::npos, run.out.find("Searching for T-MAIL.CTL... \n\nCannot find t-mail control file!\n"));
}

TEST(SettingsLoadE2E, ControlFileDirectoryGivesTheLanguageFilesPlace) {
  TempDir dir;
  MakeDirs(dir / "c/TMAIL");
  WriteFile(dir / "c/TMAIL/T-MAIL.LNG", LanguageFileBytes(130));  // upper case on disk
  // A second language file at the root of the drive, for the "C:T-MAIL.CTL" form, which names no
  // folder.
  WriteFile(dir / "c/T-MAIL.LNG", LanguageFileBytes(130));
  // Gives drive C: a folder and leaves D: without one; the last run below relies on that.
  const std::map<std::string, std::string> env = {{"LC_ALL", "C"}, {"WFY_DRIVE_C", dir / "c"}};

  // No control file is laid, so the run stops right after searching for it. The two search lines
  // are enough to show that the prefix "C:\TMAIL\" is kept as typed for both files.
  RunResult with_folder = RunWfy(dir.path(), {"C:\\TMAIL\\T-MAIL.CTL", "0"}, env);
  EXPECT_NE(std::string::npos, with_folder.out.find("Searching for C:\\TMAIL\\t-mail.lng... OK!\n"));
  EXPECT_NE(std::string::npos, with_folder.out.find("Searching for C:\\TMAIL\\T-MAIL.CTL... \n"));

  // With no backslash in the argument the prefix is just "C:", and the language file is searched
  // for as "C:t-mail.lng".
  RunResult drive_only = RunWfy(dir.path(), {"C:T-MAIL.CTL", "0"}, env);
  EXPECT_NE(std::string::npos, drive_only.out.find("Searching for C:t-mail.lng... OK!\n"));

  // The same path exists on C:, so finding the language file here would mean that the drive letter
  // was ignored.
  RunResult no_drive = RunWfy(dir.path(), {"D:\\TMAIL\\T-MAIL.CTL", "0"}, env);
  EXPECT_NE(std::string::npos, no_drive.out.find("Cannot find t-mail language file!"));
}

// The folder of the control file is held whole, however long (DOS cut it at
// 67 characters), in drive form and as a Unix path.
TEST(SettingsLoadE2E, ControlFileInALongFolderWorks) {
  TempDir dir;
  // 74 characters in one name, already past the old limit of 67 before the drive or any parent
  // folder is counted.
  const std::string folder = std::string(74, 'D');
  MakeDirs(dir / ("c/" + folder + "/in"));
  WriteFile(dir / ("c/" + folder + "/t-mail.lng"), LanguageFileBytes(130));
  // Mail_In names the "in" folder made above, since a missing one would stop the load. The chat
  // log is left out on purpose: the run then ends soon, with status 0.
  WriteFile(dir / ("c/" + folder + "/T-MAIL.CTL"),
            DosLines({"SysOp S", "Mail_In C:\\" + folder + "\\in", "Address 2:5020/1", "Chat_Log none.log"}));
  const std::map<std::string, std::string> env = {{"LC_ALL", "C"}, {"WFY_DRIVE_C", dir / "c"}};
  for (const std::string& control : {"C:\\" + folder + "\\T-MAIL.CTL", dir / ("c/" + folder + "/T-MAIL.CTL")}) {
    SCOPED_TRACE(control);
    // Guards the test itself: 74 for the folder and 10 for "T-MAIL.CTL", so a shorter path cannot
    // let it pass without testing anything.
    ASSERT_GE(control.size(), 74u + 10u);
    RunResult run = RunWfy(dir.path(), {control, "0"}, env);
    EXPECT_EQ(0, run.exit_status) << run.err;
    // Cuts off the 10 characters of the file name and keeps the separator, giving "C:\DDD...\" or
    // the Unix folder with its "/".
    const std::string control_dir = control.substr(0, control.size() - std::string("T-MAIL.CTL").size());
    EXPECT_NE(std::string::npos, run.out.find("Searching for " + control_dir + "t-mail.lng... OK!\n")) << run.out;
    // "none.log" has no folder of its own, so it is searched for beside the control file. Its
    // absence is reported, but it is no stop.
    EXPECT_NE(std::string::npos, run.out.find("Searching for " + control_dir + "none.log... Not Found!\nDone!\n"))
        << run.out;
  }
}

TEST(SettingsLoadE2E, AtMostNineteenAkasAreTaken) {
  TempDir dir;
  WriteFile(dir / "t-mail.lng", LanguageFileBytes(130));
  MakeDirs(dir / "in");
  std::vector<std::string> lines = {"SysOp S", "Mail_In in", "Address 2:5020/1", "Chat_Log none.log"};
  // Numbered from 1 to 25, so the last address shown tells how many were taken.
  for (int i = 1; i <= 25; ++i) lines.push_back("AKA 2:5020/1." + std::to_string(i));
  WriteFile(dir / "T-MAIL.CTL", DosLines(lines));
  RunResult run = RunWfy(dir.path(), {"T-MAIL.CTL", "0"}, {{"LC_ALL", "C"}});
  EXPECT_EQ(0, run.exit_status);
  // The AddressAliases notice directly after .19 proves that it is the last AKA shown.
  EXPECT_NE(std::string::npos, run.out.find("  AKA: 2:5020/1.19\nAddressAliases"));
  // Looks for .20 and not .2, which must be on the screen as one of the nineteen.
  EXPECT_EQ(std::string::npos, run.out.find("2:5020/1.20"));
  // The surplus AKAs are dropped without a stop: the run still reaches the chat log and its normal
  // end.
  EXPECT_NE(std::string::npos, run.out.find("Searching for none.log... Not Found!\nDone!\n"));
}

}  // namespace
}  // namespace wfy::e2e
