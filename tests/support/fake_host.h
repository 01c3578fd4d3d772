// Test doubles for the host layer: a file system in memory and a settable clock.
#ifndef WFY_TESTS_SUPPORT_FAKE_HOST_H_
#define WFY_TESTS_SUPPORT_FAKE_HOST_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace wfy::support {

/// Files and folders in memory, named by DOS path texts. Names ignore ASCII
/// letter case and "/" stands for "\" (as on the real host). A file's parent
/// folder must exist for it to be created; the current folder ("") always does.
/// A drive exists once something was added on it (as a drive exists on the
/// host once its variable names a folder).
///
/// File times come from the fake's own clock (SetNow), kept as the DateTime
/// alone: a stamp's `modified_local` is that DateTime, and its `modified`
/// the DateTime's nanoseconds since 1970-01-01 read as UTC, so that a later
/// DateTime always gives a larger `modified`.
///
/// Locks are held by this process (through LockFile) or by another one (the
/// hooks below), and belong to the file, not its name: a lock file removed
/// takes its lock with it, and a new file at the path is free.
class FakeFileSystem : public platform::FileSystem {
 public:
  void AddFolder(std::string_view path);
  void AddFile(std::string_view path, std::string_view bytes, bool read_only = false);
  /// Something at `path` that is neither a file nor a folder (a FIFO, a device).
  void AddSpecial(std::string_view path);
  bool Has(std::string_view path) const;
  /// The bytes of a file; fails the test when there is none.
  std::string Contents(std::string_view path) const;
  /// Names (as created) of the files directly inside `folder`.
  std::vector<std::string> FilesIn(std::string_view folder) const;

  /// The n-th write from now on (1 = the next one) fails with `code`.
  void FailWrite(int nth, platform::DosError code = platform::DosError::kDiskWriteError) {
    fail_write_countdown_ = nth;
    fail_write_code_ = code;
  }
  /// The n-th OutputFile::ReserveNextWrite from now on (1 = the next one)
  /// fails with `code`, as on a full disk.
  void FailReserve(int nth, platform::DosError code = platform::DosError::kDiskWriteError) {
    fail_reserve_countdown_ = nth;
    fail_reserve_code_ = code;
  }
  /// Every open of `path` for reading fails with `code`.
  void FailOpen(std::string_view path, platform::DosError code) { open_failures_[Key(path)] = code; }
  /// Every read of `path` fails with `status` (an ok one: none does).
  void FailRead(std::string_view path, platform::IoStatus status) { read_failures_[Key(path)] = status; }
  /// Folder listings fail, as on a file system that cannot list.
  void RefuseListing() { refuse_listing_ = true; }
  /// Every close of `path` opened for reading fails with `code`.
  void FailClose(std::string_view path, platform::DosError code) { close_failures_[Key(path)] = code; }
  /// A signal arrives just before the n-th write from now on (1 = the next
  /// one). Every write checks for one first, as the host's do, and throws
  /// Interrupted unless the run is ending or held.
  void InterruptAtWrite(int nth, int signal) {
    interrupt_countdown_ = nth;
    interrupt_signal_ = signal;
  }
  /// A signal arrives just before the next file written aside is published,
  /// and the host checks for it there.
  void InterruptAtPublish(int signal) { interrupt_at_publish_ = signal; }
  /// Just before a file written aside is published under `path`, another
  /// process puts a file of that name there.
  void TakeBeforePublish(std::string_view path) { taken_before_publish_.push_back(std::string(path)); }
  /// How often `path` was opened for reading.
  int ReadOpens(std::string_view path) const {
    auto it = read_opens_.find(Key(path));
    return it == read_opens_.end() ? 0 : it->second;
  }
  /// Every flush of a folder fails with `code`.
  void FailFolderFlush(platform::DosError code) { folder_flush_failure_ = code; }
  /// Files written aside and not yet published or dropped.
  int AsideFiles() const { return aside_files_; }
  /// The steps that make files last, in order: "write <name>: <bytes>" for a
  /// write to a file (the name as created; "aside" for one written aside,
  /// the aside path for a replacement), "publish <path>" for a file put in
  /// place, "rename <aside path> <path>" for a replacement, "flush <folder>"
  /// and "sync <name>".
  const std::vector<std::string>& journal() const { return journal_; }
  void Note(std::string step) { journal_.push_back(std::move(step)); }
  /// Scratch files not yet dropped.
  int ScratchFiles() const { return scratch_files_; }

  /// Files created or written from now on are modified at `now`.
  void SetNow(platform::DateTime now) { now_ = now; }
  platform::DateTime now() const { return now_; }
  /// The file at `path` was last modified at `modified`.
  void SetModified(std::string_view path, platform::DateTime modified);

  /// Deletes the file at `path` as another program would, whoever holds it
  /// open or locked; fails the test when there is no file.
  void Remove(std::string_view path);

  /// Another process holds the lock of the lock file at `path` (made when
  /// missing) for good.
  void HoldLock(std::string_view path) { HoldLockWhile(path, nullptr); }
  /// Another process holds the lock of the lock file at `path` (made when
  /// missing); when a run waits for it (a wait above 0 ms), it does
  /// `meanwhile` (say, deletes the lock file) and then lets go.
  void HoldLockWhile(std::string_view path, std::function<void()> meanwhile);
  /// The waits LockFile was asked for, in milliseconds, one per call.
  const std::vector<long long>& lock_waits() const { return lock_waits_; }
  /// Locks this process holds now.
  int LocksHeld() const { return locks_held_; }

  /// The steps of a replacement's commit that can be made to fail.
  enum class CommitStep { kSync, kRename, kFlush };
  /// The n-th write to a replacement from now on (1 = the next one) fails
  /// with `code`.
  void FailReplacementWrite(int nth, platform::DosError code = platform::DosError::kDiskWriteError) {
    fail_replacement_write_countdown_ = nth;
    fail_replacement_write_code_ = code;
  }
  /// The next commit of a replacement fails at `step` with `code`: before
  /// the rename the old file stays, at the flush the new one is in place.
  void FailCommit(CommitStep step, platform::DosError code = platform::DosError::kDiskWriteError) {
    fail_commit_step_ = step;
    fail_commit_code_ = code;
  }

  struct Entry {
    std::string name;  // as written when created
    bool folder = false;
    bool read_only = false;
    std::string bytes;
    bool special = false;
    platform::DateTime modified{};
    bool locked = false;          // by a lock of this process
    bool held_by_other = false;   // by another process's
    std::function<void()> other_lets_go_after{};
  };
  /// Counts down to an injected write failure; ok when the write may go ahead.
  platform::IoStatus NextWriteResult();
  /// Counts down to an injected reservation failure.
  platform::IoStatus NextReserveResult() {
    if (fail_reserve_countdown_ == 0 || --fail_reserve_countdown_ != 0) return platform::IoStatus();
    return fail_reserve_code_;
  }
  /// Puts `entry` under `path` unless a name is there (`*taken` then).
  platform::IoStatus Publish(std::string_view path, const std::shared_ptr<Entry>& entry, bool* taken);
  void CountAside(int change) { aside_files_ += change; }
  void CountScratch(int change) { scratch_files_ += change; }
  void CountLock(int change) { locks_held_ += change; }
  /// True when `path` names `entry` itself.
  bool IsAt(std::string_view path, const std::shared_ptr<Entry>& entry) const;
  /// Counts down to an injected replacement write failure, then as NextWriteResult.
  platform::IoStatus NextReplacementWriteResult();
  /// The sync and the rename of a replacement's commit; `*renamed` once the
  /// aside file is the file.
  platform::IoStatus CommitReplacement(const std::string& aside_path, const std::string& path,
                                       const std::shared_ptr<Entry>& entry, bool* renamed);
  /// The flush after a replacement's rename.
  platform::IoStatus FlushAfterCommit(const std::string& path);
  /// Removes the aside file of a replacement dropped uncommitted, if it is still there.
  void DropAside(const std::string& aside_path, const std::shared_ptr<Entry>& entry);

 protected:
  bool DoFileExists(std::string_view path) override;
  bool DoDirectoryExists(std::string_view path) override;
  platform::EntryLookup DoLookupEntry(std::string_view path) override;
  platform::IoStatus DoOpenRead(std::string_view path, std::unique_ptr<platform::InputFile>* file) override;
  platform::IoStatus DoCreateNew(std::string_view path, std::unique_ptr<platform::OutputFile>* file) override;
  platform::IoStatus DoOpenAppend(std::string_view path, std::unique_ptr<platform::OutputFile>* file) override;
  platform::IoStatus DoCreateAside(std::string_view folder, std::unique_ptr<platform::AsideFile>* file) override;
  platform::IoStatus DoCreateScratch(std::unique_ptr<platform::ScratchFile>* file) override;
  platform::IoStatus DoListFolder(std::string_view folder, std::vector<std::string>* names) override;
  platform::IoStatus DoFlushFolder(std::string_view folder) override;
  platform::IoStatus DoStampOf(std::string_view path, platform::FileStamp* stamp) override;
  platform::IoStatus DoLockFile(std::string_view path, std::chrono::milliseconds wait,
                                std::unique_ptr<platform::FileLock>* lock, bool* held) override;
  platform::IoStatus DoCreateReplacement(std::string_view path, std::string_view aside_path,
                                         std::unique_ptr<platform::ReplacementFile>* file) override;

 private:
  static std::string Key(std::string_view path);
  static std::string ParentKey(const std::string& key);
  bool ParentExists(const std::string& key) const;
  /// A key that has no entry of its own: the current folder, the root or a
  /// drive.
  static bool IsTopKey(const std::string& key);
  /// The names (as created) of the entries directly in the folder `key`.
  std::vector<std::string> NamesIn(const std::string& key, bool with_folders) const;
  /// True for "X:" when drive X exists.
  bool IsKnownDrive(const std::string& key) const;
  void NoteDrive(const std::string& key);
  platform::IoStatus OpenForWriting(std::string_view path, bool create, std::unique_ptr<platform::OutputFile>* file);

  std::map<std::string, std::shared_ptr<Entry>> entries_;
  std::string drives_;
  bool refuse_listing_ = false;
  std::map<std::string, platform::DosError> open_failures_;
  std::map<std::string, platform::IoStatus> read_failures_;
  std::map<std::string, platform::DosError> close_failures_;
  std::map<std::string, int> read_opens_;
  int fail_write_countdown_ = 0;
  platform::DosError fail_write_code_ = platform::DosError::kDiskWriteError;
  int fail_reserve_countdown_ = 0;
  platform::DosError fail_reserve_code_ = platform::DosError::kDiskWriteError;
  int interrupt_countdown_ = 0;
  int interrupt_signal_ = 0;
  int interrupt_at_publish_ = 0;
  std::vector<std::string> taken_before_publish_;
  int aside_files_ = 0;
  int scratch_files_ = 0;
  platform::DosError folder_flush_failure_ = platform::DosError::kNone;
  std::vector<std::string> journal_;
  platform::DateTime now_{2026, 6, 15, 9, 5, 7};
  std::vector<long long> lock_waits_;
  int locks_held_ = 0;
  int fail_replacement_write_countdown_ = 0;
  platform::DosError fail_replacement_write_code_ = platform::DosError::kDiskWriteError;
  std::optional<CommitStep> fail_commit_step_;
  platform::DosError fail_commit_code_ = platform::DosError::kDiskWriteError;
};

/// A clock that shows whatever the test sets. Given several readings it
/// hands them out in turn, one per Now(), and starts over after the last: a
/// clock that moves on between any two readings.
class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(platform::DateTime now = {2026, 6, 15, 9, 5, 7}) : readings_{now} {}
  void Set(platform::DateTime now) { SetReadings({now}); }
  /// `readings` must not be empty.
  void SetReadings(std::vector<platform::DateTime> readings) {
    readings_ = std::move(readings);
    next_ = 0;
  }
  platform::DateTime Now() override {
    ++reads_;
    platform::DateTime now = readings_.at(next_);
    next_ = (next_ + 1) % readings_.size();
    return now;
  }
  /// How often Now() was called.
  int reads() const { return reads_; }

 private:
  std::vector<platform::DateTime> readings_;
  std::size_t next_ = 0;
  int reads_ = 0;
};

}  // namespace wfy::support

#endif  // WFY_TESTS_SUPPORT_FAKE_HOST_H_
