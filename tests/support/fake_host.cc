/*
 * Keeps a disk in memory as a map from normalized path keys to shared entries, and hands out the
 * file, lock and replacement objects that work on it. Output files, locks and replacements share
 * the entry itself, not its name, so they keep it alive after it leaves the map, while a reader
 * gets its own copy of the bytes. Apart from the reader, these objects hold a plain pointer back
 * to the file system for its failure countdowns, journal and counts, so it must outlive them.
 * Injected failures and interruptions come before a write changes any bytes, so a refused write
 * leaves the contents as they were.
 */
#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/ascii_text.h"
#include "platform/interruption.h"
#include "platform/io_failure.h"

namespace wfy::support {
namespace {

using platform::DosError;
using platform::IoStatus;

// A read from a fake file's bytes at `*pos`, which moves on; past the end
// there is nothing.
IoStatus FakeRead(const std::string& bytes, std::size_t* pos, char* buffer, std::size_t size, std::size_t* got) {
  // The position is compared first because the subtraction is unsigned and would wrap once a seek
  // has gone past the end. With 10 bytes, position 8 and room for 4, n is 2; at position 12 it is
  // 0.
  std::size_t n = *pos >= bytes.size() ? 0 : std::min(size, bytes.size() - *pos);
  std::memcpy(buffer, bytes.data() + *pos, n);
  *pos += n;
  *got = n;
  return IoStatus();
}

// Reads from the bytes as they were at the open: later writes to the file, or its removal, don't
// show here. Both failures are fixed at the open too, so one set on the file system afterwards
// reaches the next open, not this one.
class FakeInput : public platform::InputFile {
 public:
  FakeInput(std::string bytes, IoStatus read_failure, DosError close_failure)
      : bytes_(std::move(bytes)), read_failure_(read_failure), close_failure_(close_failure) {}
  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (closed_) return DosError::kFileNotOpen;
    if (!read_failure_.ok()) return read_failure_;
    return FakeRead(bytes_, &pos_, buffer, size, got);
  }
  IoStatus Close() override {
    if (closed_) return DosError::kFileNotOpen;
    // Marked closed before the injected failure is returned, so a close that fails still closes
    // and a second one gives kFileNotOpen.
    closed_ = true;
    return close_failure_;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
  IoStatus read_failure_;
  DosError close_failure_;
  bool closed_ = false;
};

// A write to a fake file: refused once the file is closed, or when the file
// system was told to fail this write.
IoStatus FakeWrite(FakeFileSystem* fs, bool open, std::string& bytes, std::string_view more) {
  if (!open) return DosError::kFileNotOpen;
  // A closed file returns above, so its writes don't use up the countdowns. This call may throw on
  // an interruption, which leaves the bytes untouched.
  if (IoStatus status = fs->NextWriteResult(); !status.ok()) return status;
  bytes.append(more);
  return IoStatus();
}

// Writes go straight into the shared entry, so Contents shows them without a sync or a close. If
// the file is removed meanwhile, they still succeed on the entry that is no longer in the map.
class FakeOutput : public platform::OutputFile {
 public:
  FakeOutput(FakeFileSystem* fs, std::shared_ptr<FakeFileSystem::Entry> entry) : fs_(fs), entry_(std::move(entry)) {}
  IoStatus Write(std::string_view bytes) override {
    IoStatus status = FakeWrite(fs_, !closed_, entry_->bytes, bytes);
    // A failed write leaves both the modified time and the journal alone.
    if (status.ok()) {
      entry_->modified = fs_->now();
      fs_->Note("write " + entry_->name + ": " + std::string(bytes));
    }
    return status;
  }
  IoStatus ReserveNextWrite(std::size_t bytes) override {
    if (closed_) return DosError::kFileNotOpen;
    platform::CheckInterrupted();  // as the hosts' waits for room or a turn
    if (IoStatus status = fs_->NextReserveResult(); !status.ok()) return status;
    // Nothing is set aside: the reservation shows in the journal, and the entry's size stays the
    // same.
    fs_->Note("reserve " + entry_->name + ": " + std::to_string(bytes));
    return IoStatus();
  }
  IoStatus Sync() override {
    if (closed_) return DosError::kFileNotOpen;
    fs_->Note("sync " + entry_->name);
    return IoStatus();
  }
  IoStatus Close() override {
    if (closed_) return DosError::kFileNotOpen;
    closed_ = true;
    return IoStatus();
  }

 private:
  FakeFileSystem* fs_;
  std::shared_ptr<FakeFileSystem::Entry> entry_;
  bool closed_ = false;
};

// Its entry has no name and is not in the map until Publish puts it there. The count of aside
// files goes up here and down once, at a successful publish or else in the destructor; open_ tells
// which.
class FakeAside : public platform::AsideFile {
 public:
  explicit FakeAside(FakeFileSystem* fs) : fs_(fs), entry_(std::make_shared<FakeFileSystem::Entry>()) {
    entry_->modified = fs_->now();
    fs_->CountAside(1);
  }
  ~FakeAside() override {
    if (open_) fs_->CountAside(-1);
  }
  IoStatus Write(std::string_view bytes) override {
    IoStatus status = FakeWrite(fs_, open_, entry_->bytes, bytes);
    if (status.ok()) {
      entry_->modified = fs_->now();
      fs_->Note("write aside: " + std::string(bytes));
    }
    return status;
  }
  IoStatus Publish(const ShortText& path, bool* name_taken) override {
    *name_taken = false;
    if (!open_) return DosError::kFileNotOpen;
    IoStatus status = fs_->Publish(path.view(), entry_, name_taken);
    // A taken name comes back as an ok status with the flag set, so both have to be looked at. The
    // file then stays open and counted, and can be published under another name.
    if (status.ok() && !*name_taken) {
      open_ = false;
      fs_->CountAside(-1);
      fs_->Note("publish " + std::string(path.view()));
    }
    return status;
  }

 private:
  FakeFileSystem* fs_;
  std::shared_ptr<FakeFileSystem::Entry> entry_;
  bool open_ = true;
};

// Reads and writes share one position, as in a file of the host.
class FakeScratch : public platform::ScratchFile {
 public:
  explicit FakeScratch(FakeFileSystem* fs) : fs_(fs) { fs_->CountScratch(1); }
  ~FakeScratch() override { fs_->CountScratch(-1); }
  IoStatus Write(std::string_view bytes) override {
    if (closed_) return DosError::kFileNotOpen;
    if (IoStatus status = fs_->NextWriteResult(); !status.ok()) return status;
    // After a seek past the end the gap is filled with NUL bytes, which also brings pos_ within
    // the string, as replace() requires.
    if (pos_ > bytes_.size()) bytes_.resize(pos_, '\0');
    // Overwrites what lies under the new bytes and lets the rest extend the file. Writing "XYZ" at
    // position 4 of "abcdef" replaces 2 bytes by 3 and gives "abcdXYZ".
    bytes_.replace(pos_, std::min(bytes.size(), bytes_.size() - pos_), bytes);
    pos_ += bytes.size();
    return IoStatus();
  }
  IoStatus Seek(std::uint64_t offset) override {
    if (closed_) return DosError::kFileNotOpen;
    // An offset beyond the end is accepted: a read there gets nothing, and a write fills the gap.
    pos_ = static_cast<std::size_t>(offset);
    return IoStatus();
  }
  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (closed_) return DosError::kFileNotOpen;
    return FakeRead(bytes_, &pos_, buffer, size, got);
  }
  IoStatus Close() override {
    if (closed_) return DosError::kFileNotOpen;
    closed_ = true;
    return IoStatus();
  }

 private:
  FakeFileSystem* fs_;
  std::string bytes_;
  std::size_t pos_ = 0;
  bool closed_ = false;
};

// The lock of a lock file entry; it goes with the entry, not its name.
class FakeFileLock : public platform::FileLock {
 public:
  FakeFileLock(FakeFileSystem* fs, std::string path, std::shared_ptr<FakeFileSystem::Entry> entry)
      : fs_(fs), path_(std::move(path)), entry_(std::move(entry)) {
    // The constructor and destructor keep the entry's flag and the count of held locks in step, so
    // the lock lasts exactly as long as this object. DoLockFile makes one only after finding the
    // entry unlocked.
    entry_->locked = true;
    fs_->CountLock(1);
  }
  ~FakeFileLock() override {
    entry_->locked = false;
    fs_->CountLock(-1);
  }
  // Turns false once the lock file is deleted or another file stands at its path, although this
  // object still holds the old entry's lock.
  bool StillHeld() override { return fs_->IsAt(path_, entry_); }

 private:
  FakeFileSystem* fs_;
  std::string path_;
  std::shared_ptr<FakeFileSystem::Entry> entry_;
};

// The aside file is an entry of its own until the commit renames it.
class FakeReplacement : public platform::ReplacementFile {
 public:
  FakeReplacement(FakeFileSystem* fs, std::string path, std::string aside_path,
                  std::shared_ptr<FakeFileSystem::Entry> entry)
      : fs_(fs), path_(std::move(path)), aside_path_(std::move(aside_path)), entry_(std::move(entry)) {}
  ~FakeReplacement() override {
    // Covers a replacement that was not committed and one whose commit failed before the rename.
    // After the rename the entry is the real file and must stay, even when the flush then failed.
    if (!renamed_) fs_->DropAside(aside_path_, entry_);
  }
  IoStatus Write(std::string_view bytes) override {
    if (!open_) return DosError::kFileNotOpen;
    // Asks the replacement's own countdown, which passes on to the general one, so FailWrite and
    // InterruptAtWrite count these writes too.
    if (IoStatus status = fs_->NextReplacementWriteResult(); !status.ok()) return status;
    entry_->bytes.append(bytes);
    entry_->modified = fs_->now();
    fs_->Note("write " + aside_path_ + ": " + std::string(bytes));
    return IoStatus();
  }
  IoStatus Commit() override {
    if (!open_) return DosError::kFileNotOpen;
    platform::CheckInterrupted();
    // Cleared after the interruption check but before the commit steps: a throw leaves the file
    // open, while a failed step ends it, and a second Commit gives kFileNotOpen.
    open_ = false;
    IoStatus status = fs_->CommitReplacement(aside_path_, path_, entry_, &renamed_);
    if (!renamed_ || !status.ok()) return status;
    return fs_->FlushAfterCommit(path_);
  }

 private:
  FakeFileSystem* fs_;
  std::string path_;
  std::string aside_path_;
  std::shared_ptr<FakeFileSystem::Entry> entry_;
  bool open_ = true;
  bool renamed_ = false;
};

// A DateTime's seconds since 1970-01-01 read as UTC, in nanoseconds: the
// days before its date by the Gregorian calendar, then its time of day.
std::int64_t NanosecondsOf(const platform::DateTime& t) {
  // Years are counted from March, so that a leap day falls at the end of its year; January and
  // February belong to the year before.
  const std::int64_t year = t.month <= 2 ? t.year - 1 : t.year;
  // An era is 400 years, or 146097 days, after which the calendar repeats. Taking off 399 first
  // makes the division round down for negative years as well.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // The days before the month, counted from March, plus the day less one. For 1 January the month
  // is 10 and this gives 1532 / 5 = 306.
  const std::int64_t day_of_year = (153 * (t.month > 2 ? t.month - 3 : t.month + 9) + 2) / 5 + t.day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 is the number of days from 1 March of year 0 to 1970-01-01. That date has year 1969,
  // era 4, year of era 369 and day of era 135080, so 584388 + 135080 - 719468 gives 0.
  const std::int64_t days = era * 146097 + day_of_era - 719468;
  return ((days * 24 + t.hour) * 60 + t.minute) * 60 * 1'000'000'000LL + t.second * 1'000'000'000LL;
}

// The folder part of a path text: "" for a bare name, "C:" for "C:X".
std::string FolderOf(const std::string& path) {
  // The colon is kept because it belongs to the drive, while a slash is dropped: "C:\A\B" gives
  // "C:\A".
  std::size_t cut = path.find_last_of("\\/:");
  if (cut == std::string::npos) return "";
  return path.substr(0, path[cut] == ':' ? cut + 1 : cut);
}

}  // namespace

// Gives the one spelling under which a path is stored and looked up, here and in the tables of
// injected failures. "c:\fido\" becomes "C:/FIDO" and "C:\" becomes "C:"; a lone "/" stays.
std::string FakeFileSystem::Key(std::string_view path) {
  std::string key(path);
  for (char& c : key) {
    if (c == '\\') c = '/';
    c = text::AsciiUpper(c);
  }
  // "C:FIDO" starts at the drive's root folder, as "C:\FIDO" does.
  if (key.size() > 2 && key[1] == ':' && key[2] != '/') key.insert(2, 1, '/');
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// "C:/FIDO" gives "C:" and a bare name gives "". A top key gives itself, so a walk upwards has to
// stop with IsTopKey.
std::string FakeFileSystem::ParentKey(const std::string& key) {
  std::size_t slash = key.find_last_of("/:");
  if (slash == std::string::npos) return "";
  if (key[slash] == ':') return key.substr(0, slash + 1);
  return slash == 0 ? "/" : key.substr(0, slash);
}

bool FakeFileSystem::IsKnownDrive(const std::string& key) const {
  return key.size() == 2 && key[1] == ':' && drives_.find(key[0]) != std::string::npos;
}

// Drives are kept as a string of letters taken from upper-cased keys. Removing files doesn't take
// a letter out again.
void FakeFileSystem::NoteDrive(const std::string& key) {
  if (key.size() >= 2 && key[1] == ':' && drives_.find(key[0]) == std::string::npos) drives_ += key[0];
}

// Looks at the immediate parent alone. An entry there that is a file doesn't count as a parent.
bool FakeFileSystem::ParentExists(const std::string& key) const {
  std::string parent = ParentKey(key);
  if (parent.empty() || parent == "/") return true;
  if (parent.back() == ':') return IsKnownDrive(parent);
  auto it = entries_.find(parent);
  return it != entries_.end() && it->second->folder;
}

void FakeFileSystem::AddFolder(std::string_view path) {
  std::string key = Key(path);
  NoteDrive(key);
  // Makes the missing folders above, nearest first. They are named by their keys, so their names
  // show in capitals with "/".
  for (std::string parent = ParentKey(key); !IsTopKey(parent); parent = ParentKey(parent)) {
    if (!entries_.count(parent)) entries_[parent] = std::make_shared<Entry>(Entry{parent, true, false, {}});
  }
  entries_[key] = std::make_shared<Entry>(Entry{std::string(path), true, false, {}});
}

void FakeFileSystem::AddSpecial(std::string_view path) {
  // Added as a file first, which also brings its drive and parent folder into being.
  AddFile(path, "");
  entries_[Key(path)]->special = true;
}

void FakeFileSystem::AddFile(std::string_view path, std::string_view bytes, bool read_only) {
  std::string key = Key(path);
  NoteDrive(key);
  std::string parent = ParentKey(key);
  if (!IsTopKey(parent) && !entries_.count(parent)) AddFolder(parent);
  // Puts a new entry in place of one already there, even a read-only one. Handles and locks on the
  // old entry stay with it and don't touch the new file.
  entries_[key] = std::make_shared<Entry>(Entry{std::string(path), false, read_only, std::string(bytes)});
  entries_[key]->modified = now_;
}

void FakeFileSystem::SetModified(std::string_view path, platform::DateTime modified) {
  auto it = entries_.find(Key(path));
  if (it == entries_.end() || it->second->folder) {
    ADD_FAILURE() << "no file " << path;
    return;
  }
  it->second->modified = modified;
}

void FakeFileSystem::Remove(std::string_view path) {
  auto it = entries_.find(Key(path));
  if (it == entries_.end() || it->second->folder) {
    ADD_FAILURE() << "no file " << path;
    return;
  }
  // Drops the map's share of the entry; open files and locks keep theirs and go on working on it.
  entries_.erase(it);
}

void FakeFileSystem::HoldLockWhile(std::string_view path, std::function<void()> meanwhile) {
  if (!entries_.count(Key(path))) AddFile(path, "");
  const std::shared_ptr<Entry>& entry = entries_[Key(path)];
  entry->held_by_other = true;
  // An empty function means that the holder doesn't let go, and DoLockFile then reports the lock
  // as held whatever the wait.
  entry->other_lets_go_after = std::move(meanwhile);
}

bool FakeFileSystem::IsAt(std::string_view path, const std::shared_ptr<Entry>& entry) const {
  auto it = entries_.find(Key(path));
  // Compares the entry objects, not their names or bytes, so a new file made at the same path is
  // told apart from the old one.
  return it != entries_.end() && it->second == entry;
}

bool FakeFileSystem::Has(std::string_view path) const { return entries_.count(Key(path)) > 0; }

std::string FakeFileSystem::Contents(std::string_view path) const {
  auto it = entries_.find(Key(path));
  if (it == entries_.end() || it->second->folder) {
    ADD_FAILURE() << "no file " << path;
    return "";
  }
  return it->second->bytes;
}

bool FakeFileSystem::IsTopKey(const std::string& key) { return key.empty() || key == "/" || key.back() == ':'; }

std::vector<std::string> FakeFileSystem::NamesIn(const std::string& key, bool with_folders) const {
  std::vector<std::string> names;
  for (const auto& [entry_key, entry] : entries_) {
    // Leaves out the folder's own entry because a drive's key counts as its own parent. Names come
    // out in the order of their keys, not of creation.
    if ((entry->folder && !with_folders) || entry_key == key || ParentKey(entry_key) != key) continue;
    // An entry keeps the whole path it was created with, so "C:\Fido\a.msg" is cut to "a.msg".
    std::size_t cut = entry->name.find_last_of("/\\:");
    names.push_back(cut == std::string::npos ? entry->name : entry->name.substr(cut + 1));
  }
  return names;
}

std::vector<std::string> FakeFileSystem::FilesIn(std::string_view folder) const {
  return NamesIn(Key(folder), false);
}

IoStatus FakeFileSystem::NextWriteResult() {
  // A countdown at 0 is off, and one that reaches 0 fires once. The interruption goes first, so
  // when the check throws, the failure countdown has not moved.
  if (interrupt_countdown_ > 0 && --interrupt_countdown_ == 0) platform::SimulateInterruption(interrupt_signal_);
  platform::CheckInterrupted();  // as the host does before every write
  if (fail_write_countdown_ == 0) return IoStatus();
  // After FailWrite(2) the first write takes the count to 1 and passes, the second takes it to 0
  // and fails, and later ones pass.
  return --fail_write_countdown_ == 0 ? IoStatus(fail_write_code_) : IoStatus();
}

bool FakeFileSystem::DoFileExists(std::string_view path) {
  auto it = entries_.find(Key(path));
  // A read-only file is answered as not there, although DoLookupEntry finds it and DoOpenRead
  // opens it.
  return it != entries_.end() && !it->second->folder && !it->second->special && !it->second->read_only;
}

bool FakeFileSystem::DoDirectoryExists(std::string_view path) {
  std::string key = Key(path);
  if (key.empty() || key == "/") return true;
  if (key.size() == 2 && key[1] == ':') return IsKnownDrive(key);
  auto it = entries_.find(key);
  return it != entries_.end() && it->second->folder;
}

platform::EntryLookup FakeFileSystem::DoLookupEntry(std::string_view path) {
  std::string key = Key(path);
  if (key.empty()) return platform::EntryLookup::kOtherFailure;
  if (entries_.count(key) || IsKnownDrive(key)) return platform::EntryLookup::kFound;
  // kFileNotFound says that the name is free in a folder that exists; a missing folder gives the
  // other answer.
  return ParentExists(key) ? platform::EntryLookup::kFileNotFound : platform::EntryLookup::kOtherFailure;
}

IoStatus FakeFileSystem::DoOpenRead(std::string_view path, std::unique_ptr<platform::InputFile>* file) {
  std::string key = Key(path);
  // Counted before anything can fail, so ReadOpens includes refused opens and opens of missing
  // files.
  ++read_opens_[key];
  // An injected failure goes by path and comes before the lookup, so it holds for a missing file
  // too.
  if (auto failure = open_failures_.find(key); failure != open_failures_.end()) return failure->second;
  auto it = entries_.find(key);
  if (it == entries_.end()) return ParentExists(key) ? DosError::kFileNotFound : DosError::kPathNotFound;
  if (it->second->folder || it->second->special) return DosError::kAccessDenied;
  auto read_failure = read_failures_.find(key);
  auto close_failure = close_failures_.find(key);
  *file = std::make_unique<FakeInput>(it->second->bytes,
                                      read_failure == read_failures_.end() ? IoStatus() : read_failure->second,
                                      close_failure == close_failures_.end() ? DosError::kNone : close_failure->second);
  return IoStatus();
}

IoStatus FakeFileSystem::OpenForWriting(std::string_view path, bool create,
                                        std::unique_ptr<platform::OutputFile>* file) {
  std::string key = Key(path);
  if (!ParentExists(key)) return DosError::kPathNotFound;
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    if (it->second->folder || it->second->special || it->second->read_only) return DosError::kAccessDenied;
    // Creation is exclusive: a name already in use is refused and its file left as it was.
    if (create) return DosError::kAccessDenied;
  } else {
    if (!create) return DosError::kFileNotFound;
    // The empty file is in the map from here on, before any write to it.
    it = entries_.emplace(key, std::make_shared<Entry>(Entry{std::string(path), false, false, {}})).first;
    it->second->modified = now_;
  }
  *file = std::make_unique<FakeOutput>(this, it->second);
  return IoStatus();
}

IoStatus FakeFileSystem::DoCreateNew(std::string_view path, std::unique_ptr<platform::OutputFile>* file) {
  return OpenForWriting(path, true, file);
}

IoStatus FakeFileSystem::DoOpenAppend(std::string_view path, std::unique_ptr<platform::OutputFile>* file) {
  return OpenForWriting(path, false, file);
}

IoStatus FakeFileSystem::DoCreateAside(std::string_view folder, std::unique_ptr<platform::AsideFile>* file) {
  // The folder is checked but not remembered; Publish is given the full path and checks that
  // path's parent itself.
  if (!DoDirectoryExists(folder)) return DosError::kPathNotFound;
  *file = std::make_unique<FakeAside>(this);
  return IoStatus();
}

IoStatus FakeFileSystem::DoCreateScratch(std::unique_ptr<platform::ScratchFile>* file) {
  *file = std::make_unique<FakeScratch>(this);
  return IoStatus();
}

IoStatus FakeFileSystem::Publish(std::string_view path, const std::shared_ptr<Entry>& entry, bool* taken) {
  // The signal is cleared as it is taken, so it meets one publish, whether or not the check below
  // throws.
  if (int signal = std::exchange(interrupt_at_publish_, 0); signal != 0) {
    platform::SimulateInterruption(signal);
    platform::CheckInterrupted();
  }
  std::string key = Key(path);
  for (auto it = taken_before_publish_.begin(); it != taken_before_publish_.end(); ++it) {
    if (Key(*it) == key) {
      // The rival file goes in before the name is looked up below, so this publish finds it taken.
      // Each request serves one publish and is then erased.
      AddFile(*it, "another process's message");
      taken_before_publish_.erase(it);
      break;
    }
  }
  if (!ParentExists(key)) return DosError::kPathNotFound;
  if (entries_.count(key)) {
    *taken = true;
    return IoStatus();
  }
  entry->name = std::string(path);
  // The entry itself goes into the map, with its bytes and the time of its last write, so the file
  // appears whole.
  entries_[key] = entry;
  return IoStatus();
}

platform::IoStatus FakeFileSystem::DoFlushFolder(std::string_view folder) {
  // A failed flush is not journalled, so a "flush" step there means one that succeeded.
  if (folder_flush_failure_ != DosError::kNone) return folder_flush_failure_;
  if (!DoDirectoryExists(folder)) return DosError::kDiskWriteError;
  Note("flush " + std::string(folder));
  return IoStatus();
}

platform::IoStatus FakeFileSystem::DoListFolder(std::string_view folder, std::vector<std::string>* names) {
  if (refuse_listing_) return platform::IoStatus(platform::DosError::kAccessDenied);
  if (!DoDirectoryExists(folder)) return platform::IoStatus(platform::DosError::kPathNotFound);
  *names = NamesIn(Key(folder), true);
  return platform::IoStatus();
}

IoStatus FakeFileSystem::DoStampOf(std::string_view path, platform::FileStamp* stamp) {
  std::string key = Key(path);
  if (key.empty()) return DosError::kPathNotFound;
  if (key == "/" || IsKnownDrive(key)) return DosError::kAccessDenied;  // a root folder
  auto it = entries_.find(key);
  // Tells a missing file from a missing folder; on either, as on the other failures, the caller's
  // stamp is left unfilled.
  if (it == entries_.end()) return ParentExists(key) ? DosError::kFileNotFound : DosError::kPathNotFound;
  if (it->second->folder || it->second->special) return DosError::kAccessDenied;
  stamp->size = it->second->bytes.size();
  stamp->modified = NanosecondsOf(it->second->modified);
  stamp->modified_local = it->second->modified;
  return IoStatus();
}

IoStatus FakeFileSystem::DoLockFile(std::string_view path, std::chrono::milliseconds wait,
                                   std::unique_ptr<platform::FileLock>* lock, bool* held) {
  lock_waits_.push_back(wait.count());
  // No time passes here: the wait matters only as zero or not. A turn ends in a lock, a held lock
  // or an error, unless the file was deleted or replaced while the other process held it; then the
  // path is examined afresh.
  for (;;) {
    platform::CheckInterrupted();
    std::string key = Key(path);
    if (key.empty() || !ParentExists(key)) return DosError::kPathNotFound;
    if (key == "/" || IsKnownDrive(key)) return DosError::kAccessDenied;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      it = entries_.emplace(key, std::make_shared<Entry>(Entry{std::string(path), false, false, {}})).first;
      it->second->modified = now_;
    }
    // A share of its own, because the function run below may remove the file from the map.
    std::shared_ptr<Entry> entry = it->second;
    if (entry->folder || entry->special) return DosError::kAccessDenied;
    if (entry->locked || entry->held_by_other) {
      // A lock of this process is reported as held at once, even with a wait, as nothing here
      // would release it meanwhile.
      if (entry->locked || !entry->other_lets_go_after || wait.count() == 0) {
        *held = true;
        return IoStatus();
      }
      // Taken out of the entry before it is called, so it runs once.
      std::exchange(entry->other_lets_go_after, nullptr)();
      entry->held_by_other = false;
    }
    // Deleted or replaced while the other held it: the file now at the path.
    if (IsAt(path, entry)) {
      *lock = std::make_unique<FakeFileLock>(this, std::string(path), entry);
      return IoStatus();
    }
  }
}

IoStatus FakeFileSystem::DoCreateReplacement(std::string_view path, std::string_view aside_path,
                                            std::unique_ptr<platform::ReplacementFile>* file) {
  platform::CheckInterrupted();
  std::string key = Key(path);
  std::string aside_key = Key(aside_path);
  if (key.empty() || aside_key.empty() || !ParentExists(key) || !ParentExists(aside_key)) {
    return DosError::kPathNotFound;
  }
  if (auto left = entries_.find(aside_key); left != entries_.end()) {
    if (left->second->folder) return DosError::kAccessDenied;
    // Goes whatever its flags; a folder of that name is refused above. The file to be replaced is
    // not examined until the commit.
    entries_.erase(left);  // a copy a killed run left
  }
  auto entry = std::make_shared<Entry>(Entry{std::string(aside_path), false, false, {}});
  entry->modified = now_;
  entries_[aside_key] = entry;
  *file = std::make_unique<FakeReplacement>(this, std::string(path), std::string(aside_path), entry);
  return IoStatus();
}

IoStatus FakeFileSystem::NextReplacementWriteResult() {
  // When this countdown fires, the general one is not touched, so that write doesn't count towards
  // FailWrite or InterruptAtWrite.
  if (fail_replacement_write_countdown_ > 0 && --fail_replacement_write_countdown_ == 0) {
    return fail_replacement_write_code_;
  }
  return NextWriteResult();
}

IoStatus FakeFileSystem::CommitReplacement(const std::string& aside_path, const std::string& path,
                                           const std::shared_ptr<Entry>& entry, bool* renamed) {
  *renamed = false;
  // Disarms the failure as it fires, so the next commit goes through. An armed kFlush passes both
  // checks here and is left for FlushAfterCommit.
  auto fails_at = [this](CommitStep step) {
    if (fail_commit_step_ != step) return false;
    fail_commit_step_.reset();
    return true;
  };
  // The order is sync, then rename, and each step is journalled after it succeeds. Nothing in the
  // map changes before the last refusal, so a failure up to there leaves the old file in place.
  if (fails_at(CommitStep::kSync)) return fail_commit_code_;
  Note("sync " + aside_path);
  if (fails_at(CommitStep::kRename)) return fail_commit_code_;
  std::string key = Key(path);
  if (!ParentExists(key)) return DosError::kPathNotFound;
  auto old = entries_.find(key);
  if (old != entries_.end() && old->second->folder) return DosError::kAccessDenied;
  if (!IsAt(aside_path, entry)) return DosError::kFileNotFound;  // another program took it away
  entries_.erase(Key(aside_path));
  // The name keeps the spelling of the file replaced, so listings look the same after a commit.
  entry->name = old != entries_.end() ? old->second->name : path;
  // The old entry leaves the map with its read-only mark and any lock on it, so StillHeld turns
  // false for a lock on the replaced file.
  entries_[key] = entry;
  *renamed = true;
  Note("rename " + aside_path + " " + path);
  return IoStatus();
}

IoStatus FakeFileSystem::FlushAfterCommit(const std::string& path) {
  if (fail_commit_step_ == CommitStep::kFlush) {
    fail_commit_step_.reset();
    return fail_commit_code_;
  }
  // Without an armed failure this is an ordinary folder flush, which FailFolderFlush can still
  // make fail.
  return DoFlushFolder(FolderOf(path));
}

void FakeFileSystem::DropAside(const std::string& aside_path, const std::shared_ptr<Entry>& entry) {
  // The check keeps this from deleting a file that someone else has since put at the aside path.
  if (IsAt(aside_path, entry)) entries_.erase(Key(aside_path));
}

}  // namespace wfy::support
