/*
 * Exercises the POSIX file operations against real files in a throwaway folder that WFY_DRIVE_C
 * names, so DOS paths such as C:\LOG\X go through the real mapping. Tests lay out files by host
 * path, act through DOS paths, then look at the result by host path again, which keeps the check
 * apart from the code it checks. The process environment, the umask and the current folder are
 * shared by the whole process, so the tests that change them put them back. Locks, interruptions
 * and other users are played by second opens, threads and a forked child.
 */
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <signal.h>

#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "platform/posix/posix_fd.h"
#include "support/interruption_scope.h"

namespace wfy::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

/// A fresh folder that stands for drive C: for the duration of one test.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  // Google Test builds the fixture, fs_ included, before it calls SetUp. The tests therefore rely
  // on the drive variable being looked up when a path is used, not when the file system object is
  // made.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wfy-fs-XXXXXX").string();
    // mkdtemp writes the unique letters over the X's in place, so the pattern must be a writable
    // buffer and is the folder's name only after this call.
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    root_ = pattern;
    const char* old = std::getenv("WFY_DRIVE_C");
    // Copied now because the setenv below may invalidate the pointer getenv returned.
    if (old != nullptr) old_drive_ = old;
    ::setenv("WFY_DRIVE_C", root_.c_str(), 1);
    ::unsetenv("WFY_DRIVE_Q");
  }
  void TearDown() override {
    if (old_drive_) {
      ::setenv("WFY_DRIVE_C", old_drive_->c_str(), 1);
    } else {
      ::unsetenv("WFY_DRIVE_C");
    }
    // With an error code remove_all reports a failure instead of throwing out of the clean-up.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // An absolute argument would replace root_ altogether, as the path operator / does, so pass
  // relative names.
  std::string Host(const std::string& relative) const { return (fs::path(root_) / relative).string(); }
  void MakeFolder(const std::string& relative) { fs::create_directories(Host(relative)); }
  void MakeFile(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(Host(relative)).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the caller goes on.
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  // Reads around fs_, straight from the host. A missing file gives an empty string, not a failure.
  std::string Bytes(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Goes through fs_, so path mapping and letter case are part of what is read. A failed read is
  // recorded without ending the test, and the path is printed with it.
  std::string Read(std::string_view dos_path) {
    std::string bytes;
    EXPECT_EQ(DosError::kNone, ReadWholeFile(fs_, dos_path, &bytes, 1 << 20)) << dos_path;
    return bytes;
  }

  std::string root_;
  // Empty means the variable was not set, which TearDown restores by unsetting it; a variable set
  // to an empty text is kept as that.
  std::optional<std::string> old_drive_;
  PosixFileSystem fs_;
};

// Beside DOS path texts, a host path given as it is works too.
TEST_F(PosixFileSystemTest, HostPathGivenDirectlyWorksToo) {
  MakeFile("LOG/Chat.Log", "chat");
  EXPECT_EQ("chat", Read(Host("LOG/Chat.Log")));
  EXPECT_TRUE(fs_.FileExists(Host("LOG/Chat.Log")));
}

// The three spellings must exist side by side, so the temporary folder has to be on a file system
// that tells letter case apart.
TEST_F(PosixFileSystemTest, ExactNameWinsThenFirstInByteOrder) {
  MakeFile("DUP/chat.log", "lower");
  MakeFile("DUP/Chat.log", "mixed");
  MakeFile("DUP/CHAT.LOG", "upper");
  EXPECT_EQ("lower", Read("C:\\DUP\\chat.log"));
  EXPECT_EQ("mixed", Read("C:\\DUP\\Chat.log"));
  // No file is spelled Chat.Log, so byte order decides: C (0x43) sorts before c (0x63), and H
  // (0x48) before h (0x68), which leaves CHAT.LOG first.
  EXPECT_EQ("upper", Read("C:\\DUP\\Chat.Log"));  // "CHAT.LOG" < "Chat.log" < "chat.log"
}

TEST_F(PosixFileSystemTest, ShortNamesFindTheFirstSpellingInByteOrder) {
  MakeFile("SHORT/5.mSg", "later");
  MakeFile("SHORT/5.Msg", "first");
  EXPECT_EQ("first", Read("C:\\SHORT\\5.msg"));  // "5.Msg" < "5.mSg"
  EXPECT_TRUE(fs_.FileExists("C:\\SHORT\\5.MSG"));
  EXPECT_FALSE(fs_.FileExists("C:\\SHORT\\6.msg"));
  // 70 letters and the 3 of the extension make 73, past the 64 bits of a wide integer, so counting
  // spellings with a shift would overflow here.
  const std::string long_name = std::string(70, 'x') + ".msg";  // more letters than a shift has bits
  MakeFile("SHORT/" + std::string(70, 'X') + ".MSG", "capitals");
  EXPECT_EQ("capitals", Read("C:\\SHORT\\" + long_name));
  // The name has no letters and so a single spelling, yet the folder is asked for as "short" and
  // still needs its case resolved.
  MakeFile("SHORT/12", "digits only");
  EXPECT_EQ("digits only", Read("C:\\short\\12"));
}

// Neither the name as asked nor CHAT.LOG exists, so the choice falls to the matching entries of
// the folder, again by byte order.
TEST_F(PosixFileSystemTest, WithoutACapitalsSpellingTheFolderDecides) {
  MakeFile("MIX/chat.LOG", "second");
  MakeFile("MIX/Chat.log", "first");
  EXPECT_EQ("first", Read("C:\\MIX\\CHAT.log"));  // "Chat.log" < "chat.LOG"
}

TEST_F(PosixFileSystemTest, FileWithoutWriteBitIsReadOnlyEvenForRoot) {
  MakeFile("LOG/WFY.LOG", "old\r\n");
  ASSERT_TRUE(fs_.FileExists("C:\\LOG\\WFY.LOG"));
  ::chmod(Host("LOG/WFY.LOG").c_str(), 0444);
  // FileExists answers no for a file that is present but has no write bit; a caller cannot take
  // false to mean that the name is free.
  EXPECT_FALSE(fs_.FileExists("C:\\LOG\\WFY.LOG"));
  std::unique_ptr<OutputFile> out;
  EXPECT_EQ(DosError::kAccessDenied, fs_.OpenAppend("C:\\LOG\\WFY.LOG", &out));
  EXPECT_EQ(DosError::kAccessDenied, fs_.CreateNew("C:\\LOG\\WFY.LOG", &out));
  // Neither refusal may leave a file object behind.
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ("old\r\n", Bytes("LOG/WFY.LOG"));
  // Reading a read-only file is fine.
  EXPECT_EQ("old\r\n", Read("C:\\LOG\\WFY.LOG"));

  ::chmod(Host("LOG/WFY.LOG").c_str(), 0200);  // one write bit is enough
  EXPECT_TRUE(fs_.FileExists("C:\\LOG\\WFY.LOG"));
}

TEST_F(PosixFileSystemTest, NewFileTakesTheUmask) {
  MakeFolder("FIDO/NETMAIL");
  mode_t mask = ::umask(027);
  std::unique_ptr<OutputFile> out;
  ASSERT_EQ(DosError::kNone, fs_.CreateNew("C:\\fido\\netmail\\4.msg", &out));
  ::umask(mask);
  EXPECT_EQ(DosError::kNone, out->Close());
  struct stat info;
  ASSERT_EQ(0, ::stat(Host("FIDO/NETMAIL/4.msg").c_str(), &info));
  // 0640 is 0666 with the bits of umask 027 cleared.
  EXPECT_EQ(0640u, info.st_mode & 0777u);
}

TEST_F(PosixFileSystemTest, FolderWithoutSearchBitIsNoFolderButForTheSuperUser) {
  MakeFolder("FIDO/NETMAIL");
  ::chmod(Host("FIDO/NETMAIL").c_str(), 0600);
  // The super-user may enter any folder.
  EXPECT_EQ(::geteuid() == 0, fs_.DirectoryExists("C:\\FIDO\\NETMAIL"));
  ::chmod(Host("FIDO/NETMAIL").c_str(), 0700);
  // Giving the owner's search bit back makes it a folder again, and also lets TearDown empty it.
  EXPECT_TRUE(fs_.DirectoryExists("C:\\FIDO\\NETMAIL"));
}


const struct {
  const char* name;
  TemporaryFiles kind;
} kTemporaryFileKinds[] = {{"unnamed files", TemporaryFiles::kUnnamedWhereSupported},
                           {"named files (fallback)", TemporaryFiles::kNamedOnly}};

// Sorted because a directory iterator gives entries in no set order. Dot files are included, which
// the check for ".wfy-" names needs; a folder that does not exist throws.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The contract runs every kind; what differs is what the folder shows while
// the file is written, and the new file's permissions.
TEST_F(PosixFileSystemTest, AsideFileIsUnnamedOrNamedForNoMailerAndTakesTheUmask) {
  for (const auto& kind : kTemporaryFileKinds) {
    SCOPED_TRACE(kind.name);
    // The 1.msg published for the previous kind must go, or the name would be taken in this round.
    fs::remove_all(Host("NETMAIL"));
    MakeFolder("NETMAIL");
    PosixFileSystem files(ProcessEnvironment(), kind.kind);
    // The mask is in force during CreateAside alone. The 0640 expected after Publish thus has to
    // come from the mask at creation time.
    mode_t mask = ::umask(027);
    std::unique_ptr<AsideFile> aside;
    ASSERT_EQ(DosError::kNone, files.CreateAside("C:\\netmail\\", &aside));
    ::umask(mask);
    ASSERT_EQ(DosError::kNone, aside->Write("header"));
    // Taken between Write and Publish, the one stretch in which the two kinds look different from
    // outside.
    std::vector<std::string> while_written = Names(Host("NETMAIL"));
    if (kind.kind == TemporaryFiles::kNamedOnly) {
      // One file that no "*.msg" pattern matches.
      ASSERT_EQ(1u, while_written.size());
      EXPECT_TRUE(while_written[0].starts_with(".wfy-")) << while_written[0];
      EXPECT_TRUE(while_written[0].ends_with(".tmp")) << while_written[0];
    } else {
      EXPECT_EQ(std::vector<std::string>{}, while_written);
    }
    // Starts as true so that the false below must have been written by Publish.
    bool taken = true;
    ASSERT_EQ(DosError::kNone, aside->Publish("C:\\netmail\\1.msg", &taken));
    EXPECT_FALSE(taken);
    EXPECT_EQ(std::vector<std::string>{"1.msg"}, Names(Host("NETMAIL")));
    struct stat info;
    ASSERT_EQ(0, ::stat(Host("NETMAIL/1.msg").c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 0777u);
  }
}

TEST_F(PosixFileSystemTest, ScratchFileIsReadBackAndHasNoName) {
  char before[4096];
  ASSERT_NE(nullptr, ::getcwd(before, sizeof before));
  // CreateScratch takes no folder and works in the current one, so the test moves into root_ to be
  // able to list what appears there.
  ASSERT_EQ(0, ::chdir(root_.c_str()));
  // A file already in the folder must come through untouched: it is the single name listed and its
  // bytes are compared at the end.
  MakeFile("$$$.$$$", "someone else's");
  for (const auto& kind : kTemporaryFileKinds) {
    SCOPED_TRACE(kind.name);
    PosixFileSystem files(ProcessEnvironment(), kind.kind);
    std::unique_ptr<ScratchFile> scratch;
    ASSERT_EQ(DosError::kNone, files.CreateScratch(&scratch));
    EXPECT_EQ(std::vector<std::string>{"$$$.$$$"}, Names(root_));
    ASSERT_EQ(DosError::kNone, scratch->Write("line one\r\n"));
    ASSERT_EQ(DosError::kNone, scratch->Write("---\r\n"));
    ASSERT_EQ(DosError::kNone, scratch->Seek(0));
    std::string back;
    char buffer[4];
    // got starts at 1 just to enter the loop. The 15 bytes do not fit the 4-byte buffer, so
    // several reads are needed, and the end shows as kNone with got at 0.
    for (std::size_t got = 1; got != 0;) {
      ASSERT_EQ(DosError::kNone, scratch->Read(buffer, sizeof buffer, &got));
      back.append(buffer, got);
    }
    EXPECT_EQ("line one\r\n---\r\n", back);
    EXPECT_EQ(DosError::kNone, scratch->Close());
    EXPECT_EQ(DosError::kFileNotOpen, scratch->Write("late"));
    EXPECT_EQ(std::vector<std::string>{"$$$.$$$"}, Names(root_));
    EXPECT_EQ("someone else's", Bytes("$$$.$$$"));
  }
  // Leave the folder before TearDown deletes it.
  ASSERT_EQ(0, ::chdir(before));
}

TEST_F(PosixFileSystemTest, AppendFollowsOnlyOurOwnLink) {
  MakeFile("REAL.LOG", "real\r\n");
  ASSERT_EQ(0, ::symlink(Host("REAL.LOG").c_str(), Host("OWN.LOG").c_str()));
  std::unique_ptr<OutputFile> out;
  ASSERT_EQ(DosError::kNone, fs_.OpenAppend("C:\\OWN.LOG", &out));
  ASSERT_EQ(DosError::kNone, out->Write("ours\r\n"));
  // The line is in the file although out is still open, so a write does not wait for Close.
  EXPECT_EQ("real\r\nours\r\n", Bytes("REAL.LOG"));

  ASSERT_EQ(0, ::symlink(Host("REAL.LOG").c_str(), Host("THEIRS.LOG").c_str()));
  // lchown changes the link itself, not REAL.LOG. Giving files away usually takes the super-user,
  // so for other users the test ends here as skipped, with its first half done.
  if (::lchown(Host("THEIRS.LOG").c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a link away";
  // Emptied so that the null check below speaks of the refused open and not of the earlier one.
  out.reset();
  EXPECT_EQ(DosError::kAccessDenied, fs_.OpenAppend("C:\\THEIRS.LOG", &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ("real\r\nours\r\n", Bytes("REAL.LOG"));
}

TEST_F(PosixFileSystemTest, PendingInterruptionStopsTheNextOperationOnce) {
  MakeFile("NETMAIL/LASTREAD", "ab");
  std::unique_ptr<InputFile> in;
  ASSERT_EQ(DosError::kNone, fs_.OpenRead("C:\\NETMAIL\\LASTREAD", &in));
  // Set up after the open, so that the Read is the first operation to meet the pending signal.
  support::InterruptionScope sigterm(SIGTERM);
  char buffer[2];
  std::size_t got = 0;
  try {
    (void)in->Read(buffer, sizeof buffer, &got);
    ADD_FAILURE() << "no Interrupted";
  } catch (const Interrupted& interruption) {
    EXPECT_EQ(SIGTERM, interruption.signal);
  }
  // The run's clean-up goes on undisturbed.
  EXPECT_EQ(DosError::kNone, in->Read(buffer, sizeof buffer, &got));
  EXPECT_TRUE(fs_.FileExists("C:\\NETMAIL\\LASTREAD"));
  // The exception comes once, but the signal stays on record for later code to ask about.
  EXPECT_EQ(SIGTERM, InterruptionSignal());
}

// /proc/self/mem is a regular file to stat, and its first bytes are no
// memory of ours: reading them is a real I/O error.
TEST_F(PosixFileSystemTest, IoErrorWhileReadingIsADiskReadError) {
  std::unique_ptr<InputFile> in;
  if (fs_.OpenRead("/proc/self/mem", &in) != DosError::kNone) GTEST_SKIP() << "no /proc/self/mem";
  char buffer[16];
  // A value no 16-byte read can give, so the 0 below proves that a failed read sets the count.
  std::size_t got = 99;
  IoStatus status = in->Read(buffer, sizeof buffer, &got);
  EXPECT_EQ(0u, got);
  ASSERT_EQ(EIO, status.host_error());
  try {
    // The path here is only text for the message; it need not be the file that was read.
    CheckIo(status, "reading", "C:\\LOG\\CHAT.LOG");
    ADD_FAILURE() << "no IoFailure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ("I/O error 100 (disk read error) reading C:\\LOG\\CHAT.LOG", IoFailureLine(failure));
  }
}

/// The lock another process holds on a file, as flock sees it: a lock
/// through another open of the file.
Fd LockAsAnotherProcess(const std::string& host_path) {
  Fd fd(::open(host_path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(fd.is_open());
  // flock belongs to the open file, not to the process, so this second open conflicts with fs_
  // even within one process. The lock lasts as long as the returned Fd, and the callers let go by
  // assigning an empty one.
  EXPECT_EQ(0, ::flock(fd.get(), LOCK_EX | LOCK_NB));
  return fd;
}

TEST_F(PosixFileSystemTest, LockWaitsForAnotherHolderUntilItsWaitHasPassed) {
  MakeFile("NODE/WFYSENT.LCK", "");
  Fd other = LockAsAnotherProcess(Host("NODE/WFYSENT.LCK"));
  std::unique_ptr<FileLock> lock;
  bool held = false;
  auto started = std::chrono::steady_clock::now();
  // A lock held elsewhere is no error: the status is kNone, held turns true and lock stays null.
  // Callers have to look at held as well as at the status.
  ASSERT_EQ(DosError::kNone, fs_.LockFile("C:\\NODE\\WFYSENT.LCK", milliseconds(300), &lock, &held));
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(held);
  EXPECT_EQ(nullptr, lock);
  EXPECT_GE(waited, milliseconds(300));
  EXPECT_LT(waited, milliseconds(2000));

  // Let go during the wait: the lock is taken at the next try.
  std::thread lets_go([&other] {
    std::this_thread::sleep_for(milliseconds(100));
    other = Fd();
  });
  started = std::chrono::steady_clock::now();
  ASSERT_EQ(DosError::kNone, fs_.LockFile("C:\\NODE\\WFYSENT.LCK", milliseconds(300), &lock, &held));
  waited = std::chrono::steady_clock::now() - started;
  lets_go.join();
  EXPECT_FALSE(held);
  ASSERT_NE(nullptr, lock);
  EXPECT_TRUE(lock->StillHeld());
  // The holder lets go after about 100 ms of a 300 ms wait, so finishing sooner shows that the
  // lock is retried during the wait and not just at its end.
  EXPECT_LT(waited, milliseconds(300));
}

TEST_F(PosixFileSystemTest, LockFileDeletedWhileWaitedForIsTakenAnew) {
  MakeFile("NODE/WFYSENT.LCK", "");
  const std::string path = Host("NODE/WFYSENT.LCK");
  Fd other = LockAsAnotherProcess(path);
  // Another program deletes the lock file, then the holder lets go: the
  // file just locked is no lock any more, and the new one at the path is taken.
  std::thread deletes([&] {
    std::this_thread::sleep_for(milliseconds(100));
    ::unlink(path.c_str());
    // The order matters: the name goes first, so the waiter gets its lock on a file that no path
    // names any more and has to notice that.
    other = Fd();
  });
  std::unique_ptr<FileLock> first;
  bool held = true;
  ASSERT_EQ(DosError::kNone, fs_.LockFile("C:\\NODE\\WFYSENT.LCK", milliseconds(300), &first, &held));
  deletes.join();
  EXPECT_FALSE(held);
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->StillHeld());
  // Opened without O_CREAT, so this fails unless LockFile itself made a new file. The refused
  // flock that follows then ties the lock to that very file.
  Fd probe(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(probe.is_open()) << "a new lock file at the path";
  EXPECT_NE(0, ::flock(probe.get(), LOCK_EX | LOCK_NB)) << "the file at the path is the one locked";

  // Deleted while held, it keeps nobody out: the next run takes a new file.
  ::unlink(path.c_str());
  // The lock on the nameless file still exists; StillHeld turns false because the path no longer
  // leads to that file.
  EXPECT_FALSE(first->StillHeld());
  std::unique_ptr<FileLock> second;
  // No wait is needed: the path gets a new file, on which the first lock has no hold.
  ASSERT_EQ(DosError::kNone, fs_.LockFile("C:\\NODE\\WFYSENT.LCK", milliseconds(0), &second, &held));
  EXPECT_FALSE(held);
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(second->StillHeld());
  // A file is at the path again, but a different one, so the first lock does not come back to
  // life.
  EXPECT_FALSE(first->StillHeld());
}

TEST_F(PosixFileSystemTest, InterruptionEndsTheLockWait) {
  MakeFile("NODE/WFYSENT.LCK", "");
  Fd other = LockAsAnotherProcess(Host("NODE/WFYSENT.LCK"));
  // Made without a signal, so nothing is pending when LockFile starts; the thread records SIGINT
  // about 50 ms into the wait.
  support::InterruptionScope interruption;
  std::thread sigint([] {
    std::this_thread::sleep_for(milliseconds(50));
    RecordInterruption(SIGINT);
  });
  std::unique_ptr<FileLock> lock;
  bool held = false;
  EXPECT_THROW(std::ignore = fs_.LockFile("C:\\NODE\\WFYSENT.LCK", milliseconds(300), &lock, &held), Interrupted);
  sigint.join();
}

// A run as another user who may write the folder takes the lock even where
// the lock file is read-only to it. The super-user may open any file for
// writing, so there the check runs in a child as another user.
TEST_F(PosixFileSystemTest, LockFileReadOnlyToTheUserIsLockedAllTheSame) {
  MakeFile("NODE/WFYSENT.LCK", "");
  ASSERT_EQ(0, ::chmod(Host("NODE/WFYSENT.LCK").c_str(), 0444));
  // Makes its own file system so that it can run in the child as well, where the drive variable is
  // inherited through fork. held starts as true, so success must clear it.
  auto takes_lock = [] {
    PosixFileSystem files;
    std::unique_ptr<FileLock> lock;
    bool held = true;
    return files.LockFile("C:\\NODE\\WFYSENT.LCK", milliseconds(0), &lock, &held).ok() && !held && lock != nullptr;
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(takes_lock());
    return;
  }
  // mkdtemp makes the folder for its owner alone (0700). The other user needs to pass through
  // root_ and to write in NODE, while the lock file itself stays 0444.
  ASSERT_EQ(0, ::chmod(root_.c_str(), 0755));
  ASSERT_EQ(0, ::chmod(Host("NODE").c_str(), 0777));
  pid_t child = ::fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(takes_lock() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  // The exit status means something only if the child ended by itself and not by a signal. 0 is a
  // lock taken, 1 is none, 2 is a failed change of user.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "2: no other user to be";
}

// A link at the aside path is removed like any leftover: the replacement
// writes neither the file it names nor one where it points to nothing.
TEST_F(PosixFileSystemTest, LinkAtTheAsidePathIsRemovedAndNeverFollowed) {
  MakeFile("ELSEWHERE/KEEP.TXT", "another's file");
  const struct {
    const char* name;
    std::string points_to;
  } kCases[] = {
      {"a link to a file", Host("ELSEWHERE/KEEP.TXT")},
      {"a link to nothing", Host("ELSEWHERE/NEW.TXT")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Clears the WFYSENT.DAT of the previous case, while ELSEWHERE is kept so that damage from
    // either case would show.
    fs::remove_all(Host("NODE"));
    MakeFolder("NODE");
    ASSERT_EQ(0, ::symlink(c.points_to.c_str(), Host("NODE/WFYSENT.NEW").c_str()));
    mode_t mask = ::umask(027);
    std::unique_ptr<ReplacementFile> file;
    ASSERT_EQ(DosError::kNone, fs_.CreateReplacement("C:\\NODE\\WFYSENT.DAT", "C:\\NODE\\WFYSENT.NEW", &file));
    ::umask(mask);
    ASSERT_EQ(DosError::kNone, file->Write("ledger"));
    ASSERT_EQ(DosError::kNone, file->Commit());
    // Had the link been followed, "ledger" would stand in KEEP.TXT in the first case, or NEW.TXT
    // would have come into being in the second.
    EXPECT_EQ("another's file", Bytes("ELSEWHERE/KEEP.TXT"));
    EXPECT_FALSE(fs::exists(Host("ELSEWHERE/NEW.TXT")));
    EXPECT_EQ(std::vector<std::string>{"WFYSENT.DAT"}, Names(Host("NODE")));
    EXPECT_EQ("ledger", Bytes("NODE/WFYSENT.DAT"));
    struct stat info;
    // lstat, because stat would follow a link left at the final path and report the file behind it
    // as regular.
    ASSERT_EQ(0, ::lstat(Host("NODE/WFYSENT.DAT").c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(0640u, info.st_mode & 0777u) << "the permissions of a new file";
  }
}

// Uses no fixture: the lookup passed in knows drive D alone, so C: must be unknown even if the
// process has WFY_DRIVE_C set. The lookup refers to pattern and hands out its characters, so
// pattern has to outlive with_d and stay unchanged.
TEST(PosixFileSystem, TakesTheDriveTableFromTheGivenEnvironment) {
  std::string pattern = (fs::temp_directory_path() / "wfy-env-XXXXXX").string();
  ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
  std::ofstream(pattern + "/X.TXT") << "x";
  PosixFileSystem with_d([&](const char* name) -> const char* {
    return std::string_view(name) == "WFY_DRIVE_D" ? pattern.c_str() : nullptr;
  });
  EXPECT_TRUE(with_d.FileExists("D:\\x.txt"));
  EXPECT_FALSE(with_d.FileExists("C:\\x.txt"));
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace wfy::platform
