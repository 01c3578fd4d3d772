// The fake file system's hooks for what only tests do: other processes'
// locks, a file deleted by another program, failures of a replacement and
// the fake's clock. What it shares with the hosts is in the contract table.
#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wfy::support {
namespace {

using platform::DosError;
using platform::FileLock;
using std::chrono::milliseconds;

// Both lock tests and the helper below use this one path, so a hold or a removal made through `fs`
// hits the very file that Lock() asks for.
constexpr const char* kLock = "C:\\NODE\\WFYSENT.LCK";

// A lock held elsewhere is not an error here: LockFile still returns kNone, and the refusal shows
// as a null result with `*held` true. The check is an EXPECT because gtest's ASSERT macros cannot
// be used in a function that returns a value.
std::unique_ptr<FileLock> Lock(FakeFileSystem& fs, milliseconds wait, bool* held) {
  std::unique_ptr<FileLock> lock;
  EXPECT_EQ(DosError::kNone, fs.LockFile(kLock, wait, &lock, held));
  return lock;
}

TEST(FakeFileSystem, AnotherProcessHoldsALockForGoodOrUntilARunWaits) {
  FakeFileSystem fs;
  fs.AddFolder("C:\\NODE");
  fs.HoldLock(kLock);
  EXPECT_TRUE(fs.Has(kLock)) << "the other process made the lock file";
  bool held = false;
  EXPECT_EQ(nullptr, Lock(fs, milliseconds(0), &held));
  EXPECT_TRUE(held);
  // HoldLock never lets go, so a long wait ends as the zero wait did.
  EXPECT_EQ(nullptr, Lock(fs, milliseconds(30'000), &held));
  EXPECT_TRUE(held);

  FakeFileSystem other_fs;
  other_fs.AddFolder("C:\\NODE");
  int meanwhile_runs = 0;
  // The callback stands for what happens while a run waits. The count shows when it runs: still 0
  // after the attempt with no wait, 1 after the one that waits.
  other_fs.HoldLockWhile(kLock, [&meanwhile_runs] { ++meanwhile_runs; });
  EXPECT_EQ(nullptr, Lock(other_fs, milliseconds(0), &held)) << "a run that does not wait";
  EXPECT_TRUE(held);
  EXPECT_EQ(0, meanwhile_runs);
  std::unique_ptr<FileLock> lock = Lock(other_fs, milliseconds(30'000), &held);
  EXPECT_FALSE(held);
  ASSERT_NE(nullptr, lock);
  EXPECT_EQ(1, meanwhile_runs);
  // The refused attempt is recorded too, in call order and in milliseconds.
  EXPECT_EQ((std::vector<long long>{0, 30'000}), other_fs.lock_waits());
  EXPECT_EQ(1, other_fs.LocksHeld());
  lock.reset();
  EXPECT_EQ(0, other_fs.LocksHeld());
}

TEST(FakeFileSystem, LockFileDeletedByAnotherProgramIsLockedAnew) {
  FakeFileSystem fs;
  fs.AddFolder("C:\\NODE");
  // The holder's program deletes the lock file before it lets go.
  fs.HoldLockWhile(kLock, [&fs] { fs.Remove(kLock); });
  // Starts as true so that the check below proves LockFile cleared it.
  bool held = true;
  // The wait must not be zero, or the callback that removes the file would not run.
  std::unique_ptr<FileLock> first = Lock(fs, milliseconds(100), &held);
  EXPECT_FALSE(held);
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->StillHeld()) << "on the new file at the path";

  // Deleted while this process holds it: the lock keeps nobody out, and
  // the next run locks a new file while the old lock still lives.
  fs.Remove(kLock);
  EXPECT_FALSE(first->StillHeld());
  std::unique_ptr<FileLock> second = Lock(fs, milliseconds(0), &held);
  EXPECT_FALSE(held);
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(second->StillHeld());
  EXPECT_FALSE(first->StillHeld());
  // LocksHeld counts lock objects still alive, not those whose StillHeld is true: `first` has lost
  // its file but still counts.
  EXPECT_EQ(2, fs.LocksHeld());
}

// Each row arms at most one failure and then runs the same two writes and a commit. A step that
// fails leaves no journal line, so the expected journal stops just before it. A failed flush comes
// after the rename, so Commit reports an error although the new text is already in place.
TEST(FakeFileSystem, ReplacementJournalsItsStepsAndFailsWhereTold) {
  using Step = FakeFileSystem::CommitStep;
  const std::vector<std::string> kWritten = {"write C:\\NODE\\WFYSENT.NEW: new ", "write C:\\NODE\\WFYSENT.NEW: text"};
  const struct {
    const char* name;
    std::function<void(FakeFileSystem&)> fail;
    // Expected from the second write; the first must succeed in every row.
    DosError write;
    // Not checked in a row where `write` is an error, since no commit is tried there.
    DosError commit;
    const char* contents;
    std::vector<std::string> journal;
  } kCases[] = {
      {"none fails", [](FakeFileSystem&) {}, DosError::kNone, DosError::kNone, "new text",
       {kWritten[0], kWritten[1], "sync C:\\NODE\\WFYSENT.NEW", "rename C:\\NODE\\WFYSENT.NEW C:\\NODE\\WFYSENT.DAT",
        "flush C:\\NODE"}},
      {"the second write", [](FakeFileSystem& fs) { fs.FailReplacementWrite(2); }, DosError::kDiskWriteError,
       DosError::kNone, "old", {kWritten[0]}},
      {"the sync", [](FakeFileSystem& fs) { fs.FailCommit(Step::kSync); }, DosError::kNone, DosError::kDiskWriteError,
       "old", kWritten},
      {"the rename", [](FakeFileSystem& fs) { fs.FailCommit(Step::kRename, DosError::kAccessDenied); },
       DosError::kNone, DosError::kAccessDenied, "old", {kWritten[0], kWritten[1], "sync C:\\NODE\\WFYSENT.NEW"}},
      {"the folder's flush", [](FakeFileSystem& fs) { fs.FailCommit(Step::kFlush); }, DosError::kNone,
       DosError::kDiskWriteError, "new text",
       {kWritten[0], kWritten[1], "sync C:\\NODE\\WFYSENT.NEW", "rename C:\\NODE\\WFYSENT.NEW C:\\NODE\\WFYSENT.DAT"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    fs.AddFile("C:\\NODE\\WFYSENT.DAT", "old");
    c.fail(fs);
    std::unique_ptr<platform::ReplacementFile> file;
    // A failed ASSERT leaves the whole test, so the remaining rows would not run either.
    ASSERT_EQ(DosError::kNone, fs.CreateReplacement("C:\\NODE\\WFYSENT.DAT", "C:\\NODE\\WFYSENT.NEW", &file));
    ASSERT_EQ(DosError::kNone, file->Write("new "));
    EXPECT_EQ(c.write, file->Write("text"));
    if (c.write == DosError::kNone) {
      EXPECT_EQ(c.commit, file->Commit());
      EXPECT_EQ(DosError::kFileNotOpen, file->Commit()) << "one commit, whatever came of it";
    }
    // Destroyed before the checks, so that they see what a finished or abandoned replacement
    // leaves in the folder.
    file.reset();
    EXPECT_EQ(c.contents, fs.Contents("C:\\NODE\\WFYSENT.DAT"));
    EXPECT_EQ(std::vector<std::string>{"WFYSENT.DAT"}, fs.FilesIn("C:\\NODE")) << "no aside file is left";
    EXPECT_EQ(c.journal, fs.journal());
  }
}

TEST(FakeFileSystem, StampsFollowTheFakeClock) {
  FakeFileSystem fs;
  // One day and one second after the start of 1970: 86,400 + 1 = 86,401 seconds, which `modified`
  // gives in nanoseconds.
  fs.SetNow({1970, 1, 2, 0, 0, 1});
  fs.AddFile("C:\\NODE\\CHAT.LOG", "chat");
  platform::FileStamp stamp;
  ASSERT_EQ(DosError::kNone, fs.StampOf("C:\\NODE\\CHAT.LOG", &stamp));
  EXPECT_EQ(4u, stamp.size);
  EXPECT_EQ(86'401'000'000'000, stamp.modified) << "the DateTime read as UTC";
  EXPECT_EQ(2, stamp.modified_local.day);

  fs.SetNow({2026, 3, 1, 0, 0, 0});
  std::unique_ptr<platform::OutputFile> out;
  ASSERT_EQ(DosError::kNone, fs.OpenAppend("C:\\NODE\\CHAT.LOG", &out));
  ASSERT_EQ(DosError::kNone, out->Write("ted"));
  platform::FileStamp written;
  ASSERT_EQ(DosError::kNone, fs.StampOf("C:\\NODE\\CHAT.LOG", &written));
  // The 4 bytes of "chat" and 3 more: the append kept the old contents.
  EXPECT_EQ(7u, written.size);
  EXPECT_EQ(2026, written.modified_local.year);

  // One second earlier is an earlier `modified`, across a month's end too.
  fs.SetModified("C:\\NODE\\CHAT.LOG", {2026, 2, 28, 23, 59, 59});
  platform::FileStamp earlier;
  ASSERT_EQ(DosError::kNone, fs.StampOf("C:\\NODE\\CHAT.LOG", &earlier));
  // 2026 is no leap year, so 28 February 23:59:59 is one second, or 1,000,000,000 ns, before the 1
  // March midnight of the append.
  EXPECT_EQ(written.modified - 1'000'000'000, earlier.modified);
  EXPECT_EQ(28, earlier.modified_local.day);
}

}  // namespace
}  // namespace wfy::support
