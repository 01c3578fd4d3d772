// The edges of a real Linux box: closed or broken standard descriptors,
// FIFOs and devices where files are expected, paths longer than a text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef WFY_E2E_WINE
#include <sys/inotify.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>

#include "e2e/e2e_support.h"

namespace wfy::e2e {
namespace {

constexpr const char* kChat =
    "--- 14/06 10:00 Chat with: A, 2:5020/2\r\n[A]\r\ntyped\r\n[S]\r\n--- 14/06 10:01 end of chat\r\n";

// A node in the run's folder: control file, language file, chat log, aliases
// and the netmail folder NETMAIL.
void LayEdgeNode(const TempDir& dir, const std::string& mail_in = "NETMAIL") {
  MakeDirs(dir / "NETMAIL");
  CopyTree(std::string(WFY_SOURCE_DIR) + "/examples/node/TMAIL/t-mail.lng", dir / "t-mail.lng");
  WriteFile(dir / "T-MAIL.CTL", "SysOp S\r\nMail_In " + mail_in +
                                    "\r\nAddress 2:5020/1\r\nChat_Log CHAT.LOG\r\nAddressAliases ALIASES\r\n");
  WriteFile(dir / "CHAT.LOG", kChat);
  WriteFile(dir / "ALIASES", "2:5020/9 2:5020/2\r\n");
}

RunResult RunEdgeNode(const TempDir& dir, StandardOutput out = StandardOutput::kPipe) {
  return RunWfy(dir.path(), {"T-MAIL.CTL", "14/06"}, {{"LC_ALL", "C"}}, out);
}

TEST(HostEdgesE2E, ScreenWriteToAPipeWithoutReaderIsADiskWriteStop) {
  TempDir dir;
  LayEdgeNode(dir);
  RunResult run = RunEdgeNode(dir, StandardOutput::kPipeWithoutReader);
  EXPECT_EQ(101, run.exit_status);
  EXPECT_EQ("I/O error 101 (disk write error) writing standard output\n", run.err);
  // The banner is the first screen write: the log holds what came before it.
  EXPECT_EQ(CreationHeader(), ReadFile(dir / "wfy.log"));
  EXPECT_EQ(std::vector<std::string>{}, ListDir(dir / "NETMAIL"));
}

// Descriptors closed by ">&-" are POSIX's own edge. (Under wine the Windows
// program cannot see it: wine keeps its standard output on the descriptor 1
// it found closed and hands that number to the next file it opens.)
#ifndef WFY_E2E_WINE
TEST(HostEdgesE2EPosix, ClosedStandardOutputNeverLetsScreenTextIntoTheLog) {
  TempDir dir;
  LayEdgeNode(dir);
  RunResult run = RunEdgeNode(dir, StandardOutput::kClosed);
  EXPECT_EQ(0, run.exit_status) << run.err;
  std::string log = ReadFile(dir / "wfy.log");
  EXPECT_TRUE(log.starts_with(CreationHeader() + "---\r\n")) << log;
  EXPECT_EQ(std::string::npos, log.find("Checking date")) << log;
  EXPECT_NE(std::string::npos, log.find("Creating MSG [2:5020/9 -=> 2:5020/1]... Success!\r\n")) << log;
  EXPECT_EQ(std::vector<std::string>{"1.msg"}, ListDir(dir / "NETMAIL"));
}
#endif

// A FIFO (nobody writes to it) or /dev/zero where a file is expected counts
// as no file: each run ends as the documented rule for that file says, and
// no run waits or reads for ever.
TEST(HostEdgesE2E, FifosAndDevicesAreNoFiles) {
  enum Kind { kFifo, kZeroDevice };
  const struct {
    const char* name;
    const char* path;
    Kind kind;
    const char* screen;  // in standard output
    int status;
  } kCases[] = {
      {"chat log FIFO", "CHAT.LOG", kFifo, "Searching for CHAT.LOG... Not Found!\nDone!\n", 0},
      {"chat log /dev/zero", "CHAT.LOG", kZeroDevice, "Searching for CHAT.LOG... Not Found!\nDone!\n", 0},
      {"control file FIFO", "T-MAIL.CTL", kFifo, "Cannot find t-mail control file!", 1},
      {"control file /dev/zero", "T-MAIL.CTL", kZeroDevice, "Cannot find t-mail control file!", 1},
      {"language file FIFO", "t-mail.lng", kFifo, "Cannot find t-mail language file!", 1},
      {"language file /dev/zero", "t-mail.lng", kZeroDevice, "Cannot find t-mail language file!", 1},
      {"aliases FIFO", "ALIASES", kFifo, "Address aliases file not found! Address aliases not used!\n", 0},
      {"aliases /dev/zero", "ALIASES", kZeroDevice, "Address aliases file not found! Address aliases not used!\n",
       0},
      {"lastread FIFO", "NETMAIL/LASTREAD", kFifo, "Creating MSG [2:5020/9 -=> 2:5020/1]... Success!\n", 0},
      {"log FIFO", "wfy.log", kFifo, "CANNOT ACCESS LOG FILE!!!", 1},
      {"log /dev/zero", "wfy.log", kZeroDevice, "CANNOT ACCESS LOG FILE!!!", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    LayEdgeNode(dir);
    const std::string path = dir / c.path;
    std::filesystem::remove(path);
    if (c.kind == kFifo) {
      ASSERT_EQ(0, ::mkfifo(path.c_str(), 0666));
    } else {
      std::filesystem::create_symlink("/dev/zero", path);
    }
    RunResult run = RunEdgeNode(dir);
    EXPECT_EQ(c.status, run.exit_status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find(c.screen)) << run.out;
  }
}

#ifndef WFY_E2E_WINE
// What a folder watcher (a tosser) sees happen to the folder's entries.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(),
                                  IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE),
              0);
  }
  ~FolderWatch() { ::close(fd_); }
  /// The events so far, by entry name.
  std::map<std::string, std::uint32_t> Events() {
    std::map<std::string, std::uint32_t> seen;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) seen[event->name] |= event->mask;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return seen;
  }

 private:
  int fd_;
};

// Probing decides from a file's kind and permissions: a watcher of the
// netmail folder (a tosser) sees no open of a file the run only asked about,
// and a FIFO or a device there is never opened.
TEST(HostEdgesE2EPosix, ProbedFilesAreNeverOpened) {
  TempDir dir;
  LayEdgeNode(dir);
  WriteFile(dir / "NETMAIL/LASTREAD", std::string("\x01\x00", 2));  // read: numbers start above 1
  WriteFile(dir / "NETMAIL/1.msg", "at lastread, never asked about");
  WriteFile(dir / "NETMAIL/2.msg", "a message there");
  ASSERT_EQ(0, ::mkfifo((dir / "NETMAIL/3.msg").c_str(), 0666));
  // A device where a message would be: /dev/null's numbers, when we may make one.
  const bool device = ::mknod((dir / "NETMAIL/4.msg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  FolderWatch watch(dir / "NETMAIL");

  RunResult run = RunEdgeNode(dir);
  EXPECT_EQ(0, run.exit_status) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("Success!")) << run.out;

  std::map<std::string, std::uint32_t> seen = watch.Events();
  for (const char* probed : {"1.msg", "2.msg", "3.msg", "4.msg"}) {
    EXPECT_EQ(0u, seen[probed]) << probed << " was opened";
  }
  EXPECT_EQ(0u, seen["LASTREAD"] & (IN_MODIFY | IN_CLOSE_WRITE)) << "LASTREAD is only read";
  std::string expected_name = device ? "5.msg" : "4.msg";  // the first number that is a free name
  EXPECT_TRUE(ReadFile(dir / ("NETMAIL/" + expected_name)).ends_with(TearLine()));
  if (!device) std::cout << "no device made (no right to): only the FIFO was checked\n";
}

// A lastread that is there but cannot be read is not taken for 0, which
// would number new messages below the one the sysop read last: they go
// above the highest message in the folder, and one line says so on the
// screen, in the log and (standard output being no terminal) on standard
// error.
TEST(HostEdgesE2EPosix, UnreadableLastreadNumbersAboveTheHighestMessage) {
  enum Kind { kFifo, kFolder, kDevice, kNoReadPermission };
  const struct {
    const char* name;
    Kind kind;
  } kCases[] = {
      {"a FIFO", kFifo},
      {"a folder", kFolder},
      {"a device", kDevice},
      {"a file without read permission", kNoReadPermission},
  };
  const std::string note =
      "Cannot read NETMAIL\\lastread! New messages go above 5, the highest message number in the folder.";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    LayEdgeNode(dir);
    WriteFile(dir / "NETMAIL/1.msg", "read");
    WriteFile(dir / "NETMAIL/5.MSG", "read last");
    const std::string lastread = dir / "NETMAIL/LASTREAD";
    switch (c.kind) {
      case kFifo: ASSERT_EQ(0, ::mkfifo(lastread.c_str(), 0666)); break;
      case kFolder: MakeDirs(lastread); break;
      case kDevice: std::filesystem::create_symlink("/dev/zero", lastread); break;
      case kNoReadPermission:
        WriteFile(lastread, std::string("\x01\x00", 2));
        ASSERT_EQ(0, ::chmod(lastread.c_str(), 0200));
        break;
    }
    RunResult run = RunWfy(dir.path(), {"T-MAIL.CTL", "14/06"}, {{"LC_ALL", "C"}}, StandardOutput::kPipe,
                           Permissions::kAsAnyUser);
    EXPECT_EQ(0, run.exit_status) << run.err;
    EXPECT_TRUE(PathExists(dir / "NETMAIL/6.msg"));
    EXPECT_FALSE(PathExists(dir / "NETMAIL/2.msg"));
    EXPECT_NE(std::string::npos, ReadFile(dir / "wfy.log").find("... Success!\r\n" + note + "\r\nDone!\r\n"))
        << ReadFile(dir / "wfy.log");
    EXPECT_NE(std::string::npos, run.out.find("... Success!\n" + note + "\nDone!\n")) << run.out;
    EXPECT_EQ(note + "\n", run.err);
  }
}

// lastread is read when it is a file; a FIFO of that name is not opened.
TEST(HostEdgesE2EPosix, LastreadFifoIsNeverOpened) {
  TempDir dir;
  LayEdgeNode(dir);
  ASSERT_EQ(0, ::mkfifo((dir / "NETMAIL/LASTREAD").c_str(), 0666));
  FolderWatch watch(dir / "NETMAIL");
  RunResult run = RunEdgeNode(dir);
  EXPECT_EQ(0, run.exit_status) << run.err;
  EXPECT_EQ(0u, watch.Events()["LASTREAD"]) << "the FIFO was opened";
  EXPECT_TRUE(PathExists(dir / "NETMAIL/1.msg"));
}
#endif

// Builds a folder whose path text is exactly `length` bytes long.
std::string FolderOfLength(const TempDir& dir, std::size_t length) {
  std::string path = dir.path();
  while (path.size() < length) {
    std::size_t rest = length - path.size();  // at least 2: "/" and a byte
    std::size_t part = rest <= 101 ? rest - 1 : (rest - 101 < 2 ? 50 : 100);
    path += "/" + std::string(part, 'm');
  }
  MakeDirs(path);
  return path;
}

// A path that would reach the file system cut at 255 bytes is never used:
// the run stops naming the path as it was built.
TEST(HostEdgesE2E, MailInTooLongForItsFileNamesStopsWithPathNotFound) {
  const struct {
    std::size_t length;
    const char* lost;  // the name as the cut path holds it
  } kCases[] = {
      {246, "10000.ms"},  // lastread fits, the tenth thousand's name does not
      {247, "lastrea"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.length);
    TempDir dir;
    std::string mail_in = FolderOfLength(dir, c.length);
    ASSERT_EQ(c.length, mail_in.size());
    LayEdgeNode(dir, mail_in);
    WriteFile(mail_in + "/lastread", std::string("\x0F\x27", 2));  // 9999
    RunResult run = RunEdgeNode(dir);
    EXPECT_EQ(3, run.exit_status);
    EXPECT_EQ("I/O error 3 (path not found) finding " + mail_in + "\\" + c.lost + "\n", run.err);
    EXPECT_EQ(std::vector<std::string>{"lastread"}, ListDir(mail_in));
  }
}

}  // namespace
}  // namespace wfy::e2e
