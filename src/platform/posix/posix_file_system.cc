#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <tuple>

#include "text/ascii_text.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_fd.h"
#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "platform/posix/posix_write.h"

namespace wfy::platform {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

/// Closes a folder being read on every way out, an interruption's too.
struct FolderCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using OpenFolder = std::unique_ptr<DIR, FolderCloser>;

bool EntryExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

/// The entry of `folder` named `name` in another letter case: the first such
/// name in byte order. Nothing when there is none or the folder can't be read.
std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view name) {
  // Reading a large folder (a netmail folder of thousands of messages) for
  // every lookup is slow, so spellings are tried first. Capitals sort before
  // small letters: counting up with bit 0 for a capital visits the spellings
  // in byte order, the all-capitals one (what DOS programs write) first.
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (text::IsAsciiLetter(c)) letters.push_back(i);
  }
  constexpr std::size_t kAllSpellingsUpTo = 4;  // letters; 16 spellings
  const bool try_all = letters.size() <= kAllSpellingsUpTo;
  const std::size_t tries = try_all ? std::size_t{1} << letters.size() : 1;
  std::string spelling(name);
  for (std::size_t mask = 0; mask < tries; ++mask) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      char capital = text::AsciiUpper(name[letters[k]]);
      bool small = try_all && ((mask >> (letters.size() - 1 - k)) & 1) != 0;
      spelling[letters[k]] = small ? static_cast<char>(capital - 'A' + 'a') : capital;
    }
    if (spelling != name && EntryExists(Join(folder, spelling))) return spelling;
  }
  if (try_all) return std::nullopt;  // every spelling was tried
  OpenFolder dir(::opendir(folder.empty() ? "." : folder.c_str()));
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    CheckInterrupted();  // a folder of many thousand entries takes a while
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!text::EqualIgnoringAsciiCase(candidate, name)) continue;
    if (candidate == name) {
      best = std::string(candidate);
      break;
    }
    // std::string compares as unsigned bytes, which is the order we want.
    if (!best || candidate < *best) best = std::string(candidate);
  }
  return best;
}

/// Replaces each component that does not exist as written by its match in
/// another letter case. From the first component without any match on, the
/// rest stays as written (it names something to be created, or nothing).
std::string ResolveLetterCase(const std::string& path) {
  if (path.empty() || EntryExists(path)) return path;
  std::string resolved = path.front() == '/' ? "/" : "";
  bool lost = false;
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string_view part(path.data() + pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    std::string candidate = Join(resolved, part);
    if (!lost && part != "." && part != ".." && !EntryExists(candidate)) {
      std::optional<std::string> match;
      if (errno == ENOENT) match = FindIgnoringCase(resolved, part);
      if (match) {
        candidate = Join(resolved, *match);
      } else {
        lost = true;
      }
    }
    resolved = std::move(candidate);
  }
  if (path.size() > 1 && path.back() == '/') resolved += '/';
  return resolved;
}

/// The folder a host path is in: "." for a bare name.
std::string ParentOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool ParentIsFolder(const std::string& path) {
  struct stat info;
  return ::stat(ParentOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// The status for an open that failed: a missing file in an existing folder
/// is "file not found", a missing folder "path not found".
IoStatus OpenFailure(int error, const std::string& host_path, DosError fallback) {
  if (error == ENOENT) {
    return IoStatus(ParentIsFolder(host_path) ? DosError::kFileNotFound : DosError::kPathNotFound, error);
  }
  return IoStatus::FromErrno(error, fallback);
}

/// The status for an open of an existing file that failed.
IoStatus ExistingFailure(int error, const std::string& host_path) {
  return OpenFailure(error, host_path, DosError::kAccessDenied);
}

/// The status for a create that failed: a missing folder is "path not found".
IoStatus CreateFailure(int error, const std::string& /*host_path*/) {
  if (error == ENOENT) return IoStatus(DosError::kPathNotFound, error);
  return IoStatus::FromErrno(error, DosError::kAccessDenied);
}

/// Opens `host_path` as a regular file. The open never waits (a FIFO without
/// a writer, a device): it is made non-blocking, and anything but a regular
/// file is refused with kAccessDenied before a byte is read or written.
/// A failed open(2) is told apart by `open_failure`.
IoStatus OpenRegular(const std::string& host_path, int flags, Fd* fd,
                     IoStatus (*open_failure)(int error, const std::string& host_path)) {
  // A FIFO or a device is refused before it is opened: opening one may block
  // or act on the device. The check after the open covers a swap meanwhile.
  struct stat before;
  if (::stat(host_path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    return IoStatus(DosError::kAccessDenied, S_ISDIR(before.st_mode) ? EISDIR : 0);
  }
  Fd opened_fd(::open(host_path.c_str(), flags | O_NONBLOCK | kOpenFlags, 0666));
  if (!opened_fd.is_open()) return open_failure(errno, host_path);
  struct stat info;
  if (::fstat(opened_fd.get(), &info) != 0) return IoStatus::FromErrno(errno, DosError::kAccessDenied);
  if (!S_ISREG(info.st_mode)) return IoStatus(DosError::kAccessDenied, S_ISDIR(info.st_mode) ? EISDIR : 0);
  int status_flags = ::fcntl(opened_fd.get(), F_GETFL);
  if (status_flags < 0 || ::fcntl(opened_fd.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return IoStatus::FromErrno(errno, DosError::kAccessDenied);
  }
  *fd = std::move(opened_fd);
  return IoStatus();
}

/// read(2) into `buffer`; a signal that interrupts the run ends it here.
IoStatus ReadSome(const Fd& fd, char* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  if (!fd.is_open()) return DosError::kFileNotOpen;
  for (;;) {
    CheckInterrupted();
    ssize_t n = ::read(fd.get(), buffer, size);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return IoStatus();
    }
    if (errno != EINTR) return IoStatus::WhileReading(IoStatus::FromErrno(errno, DosError::kReadPastEnd));
  }
}

IoStatus WriteOwned(const Fd& fd, std::string_view bytes) {
  if (!fd.is_open()) return DosError::kFileNotOpen;
  int error = WriteAll(fd.get(), bytes);
  return error == 0 ? IoStatus() : IoStatus::FromErrno(error, DosError::kDiskWriteError);
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(Fd fd) : fd_(std::move(fd)) {}

  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override { return ReadSome(fd_, buffer, size, got); }

  IoStatus Close() override { return fd_.Close(); }

 private:
  Fd fd_;
};

/// fsync(2), going on after signals.
IoStatus SyncDescriptor(const Fd& fd) {
  if (!fd.is_open()) return DosError::kFileNotOpen;
  while (::fsync(fd.get()) != 0) {
    if (errno != EINTR) return IoStatus::FromErrno(errno, DosError::kDiskWriteError);
  }
  return IoStatus();
}

/// Flushes the entries of the folder at `host_folder` to the disk; any
/// failure, a missing folder or a file included, is kDiskWriteError.
IoStatus FlushFolderAt(const std::string& host_folder) {
  Fd fd(::open(host_folder.c_str(), O_RDONLY | O_DIRECTORY | kOpenFlags));
  if (!fd.is_open()) return IoStatus(DosError::kDiskWriteError, errno);
  IoStatus status = SyncDescriptor(fd);
  // A file system that cannot flush a folder on its own keeps its names as
  // it keeps its files' bytes.
  if (status.host_error() == EINVAL) status = IoStatus();
  if (!status.ok()) return IoStatus(DosError::kDiskWriteError, status.host_error());
  std::ignore = fd.Close();  // the names are on the disk already
  return IoStatus();
}

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(Fd fd) : fd_(std::move(fd)) {}

  IoStatus Write(std::string_view bytes) override { return WriteOwned(fd_, bytes); }

  // Blocks past the end, the file's size unchanged: an append into them
  // needs no room the disk may no longer have.
  IoStatus ReserveNextWrite(std::size_t bytes) override {
    if (!fd_.is_open()) return DosError::kFileNotOpen;
    CheckInterrupted();
    struct stat info;
    if (::fstat(fd_.get(), &info) != 0) return IoStatus::FromErrno(errno, DosError::kDiskWriteError);
    while (::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, info.st_size, static_cast<off_t>(bytes)) != 0) {
      if (errno == EINTR) continue;
      // A file system that sets no room aside (NFS, some FUSE ones): the
      // write itself will tell.
      if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) break;
      return IoStatus::FromErrno(errno, DosError::kDiskWriteError);
    }
    return IoStatus();
  }

  IoStatus Sync() override { return SyncDescriptor(fd_); }

  IoStatus Close() override { return fd_.Close(); }

 private:
  Fd fd_;
};

/// The errors of an O_TMPFILE open that mean the file system (or the kernel)
/// cannot make unnamed files.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

/// A name for a temporary file that no mailer or tosser takes for a message
/// ("*.msg") and that no other process picks: pid, a counter and the clock.
std::string TemporaryName() {
  static unsigned counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char name[64];
  std::snprintf(name, sizeof name, ".wfy-%ld-%u-%lx.tmp", static_cast<long>(::getpid()), ++counter,
                static_cast<unsigned long>(now.tv_nsec) ^ static_cast<unsigned long>(now.tv_sec));
  return name;
}

/// Creates a new file under a fresh temporary name in `folder`, exclusively
/// and never through a link. Sets `*path` to its host path.
IoStatus CreateUniquelyNamed(const std::string& folder, int access, mode_t mode, std::string* path, Fd* fd) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = Join(folder, TemporaryName());
    *fd = Fd(::open(path->c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, mode));
    if (fd->is_open()) return IoStatus();
    if (errno != EEXIST) return CreateFailure(errno, *path);
  }
  return IoStatus(DosError::kAccessDenied, EEXIST);
}

/// Links the unnamed file open as `fd` to `target`; returns the errno, 0 when done.
int LinkUnnamed(const Fd& fd, const std::string& target) {
  std::string proc = "/proc/self/fd/" + std::to_string(fd.get());
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  int error = errno;
  if (error == ENOENT && !EntryExists("/proc/self/fd")) {
    // No /proc: linking the descriptor itself needs a privilege, but try.
    if (::linkat(fd.get(), "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return 0;
    error = errno;
  }
  return error;
}

/// Puts a named temporary file in place under `target` without replacing
/// anything: a hard link (then the temporary name goes), or where the file
/// system has no hard links, a rename that refuses to replace.
int LinkNamed(const std::string& temporary, const std::string& target) {
  if (::link(temporary.c_str(), target.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return 0;
  }
  int error = errno;
  if (error != EPERM && error != EOPNOTSUPP && error != EMLINK) return error;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
}

class PosixAsideFile : public AsideFile {
 public:
  /// `temporary` is the host path of a named file, empty for an unnamed one.
  PosixAsideFile(Fd fd, std::string temporary, const PosixFileSystem& fs)
      : fd_(std::move(fd)), temporary_(std::move(temporary)), fs_(fs) {}
  ~PosixAsideFile() override {
    if (fd_.is_open() && !temporary_.empty()) ::unlink(temporary_.c_str());
  }

  IoStatus Write(std::string_view bytes) override { return WriteOwned(fd_, bytes); }

  IoStatus Publish(const ShortText& path, bool* name_taken) override {
    *name_taken = false;
    if (!fd_.is_open()) return DosError::kFileNotOpen;
    CheckInterrupted();
    if (IoStatus status = SyncDescriptor(fd_); !status.ok()) return status;
    std::optional<std::string> target = fs_.ResolvedHostPath(path.view());
    if (!target) return DosError::kPathNotFound;
    // The resolved path names an existing entry in any letter case, if there is one.
    if (EntryExists(*target)) {
      *name_taken = true;
      return IoStatus();
    }
    int error = temporary_.empty() ? LinkUnnamed(fd_, *target) : LinkNamed(temporary_, *target);
    if (error == EEXIST) {
      *name_taken = true;
      return IoStatus();
    }
    if (error != 0) return CreateFailure(error, *target);
    temporary_.clear();
    // The bytes are on the disk already: a late close error loses nothing.
    std::ignore = fd_.Close();
    return IoStatus();
  }

 private:
  Fd fd_;
  std::string temporary_;
  const PosixFileSystem& fs_;
};

class PosixScratchFile : public ScratchFile {
 public:
  explicit PosixScratchFile(Fd fd) : fd_(std::move(fd)) {}

  IoStatus Write(std::string_view bytes) override { return WriteOwned(fd_, bytes); }
  IoStatus Seek(std::uint64_t offset) override {
    if (!fd_.is_open()) return DosError::kFileNotOpen;
    CheckInterrupted();
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return IoStatus(DosError::kReadPastEnd, EOVERFLOW);
    }
    if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
      return IoStatus::FromErrno(errno, DosError::kReadPastEnd);
    }
    return IoStatus();
  }
  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override { return ReadSome(fd_, buffer, size, got); }
  IoStatus Close() override { return fd_.Close(); }

 private:
  Fd fd_;
};

/// True when `host_path` names the very file open as `fd` itself, not a link
/// to it.
bool NamesOpenFile(const std::string& host_path, const Fd& fd) {
  struct stat named, open;
  return ::lstat(host_path.c_str(), &named) == 0 && ::fstat(fd.get(), &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

/// flock(2) on the descriptor: closing it lets go.
class PosixFileLock : public FileLock {
 public:
  PosixFileLock(Fd fd, std::string host_path) : fd_(std::move(fd)), host_path_(std::move(host_path)) {}

  bool StillHeld() override { return NamesOpenFile(host_path_, fd_); }

 private:
  Fd fd_;
  std::string host_path_;
};

/// A copy written under the aside name and renamed over the file. The aside
/// file is removed on every way out before the rename, an interruption's too.
class PosixReplacementFile : public ReplacementFile {
 public:
  PosixReplacementFile(Fd fd, std::string aside, std::string target)
      : fd_(std::move(fd)), aside_(std::move(aside)), target_(std::move(target)) {}
  ~PosixReplacementFile() override {
    if (aside_left_) ::unlink(aside_.c_str());
  }

  IoStatus Write(std::string_view bytes) override { return WriteOwned(fd_, bytes); }

  IoStatus Commit() override {
    if (!fd_.is_open()) return DosError::kFileNotOpen;
    CheckInterrupted();
    IoStatus synced = SyncDescriptor(fd_);
    std::ignore = fd_.Close();  // the bytes are on the disk already, or the commit fails
    if (!synced.ok()) return synced;
    if (::rename(aside_.c_str(), target_.c_str()) != 0) return CreateFailure(errno, target_);
    aside_left_ = false;
    return FlushFolderAt(ParentOf(target_));
  }

 private:
  Fd fd_;
  std::string aside_;
  std::string target_;
  bool aside_left_ = true;
};

}  // namespace

PosixFileSystem::PosixFileSystem(EnvironmentLookup environment, TemporaryFiles temporary_files)
    : environment_(std::move(environment)), temporary_files_(temporary_files) {}

std::optional<std::string> PosixFileSystem::HostPath(std::string_view path) const {
  std::optional<std::string> mapped = MapDosPath(path, environment_);
  if (!mapped) return std::nullopt;
  return ResolveLetterCase(*mapped);
}

bool PosixFileSystem::DoFileExists(std::string_view path) {
  CheckInterrupted();
  std::optional<std::string> host = HostPath(path);
  if (!host || host->empty()) return false;
  // Never by opening it: a probe must not open a device, nor show a tosser
  // watching the folder an open and a write-close of a message.
  struct stat info;
  if (::stat(host->c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & kAnyWriteBit) == 0) {
    return false;
  }
  return ::faccessat(AT_FDCWD, host->c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

bool PosixFileSystem::DoDirectoryExists(std::string_view path) {
  CheckInterrupted();
  if (path.empty()) return true;
  std::optional<std::string> host = HostPath(path);
  if (!host) return false;
  struct stat info;
  if (::stat(host->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return ::faccessat(AT_FDCWD, host->c_str(), X_OK, AT_EACCESS) == 0;
}

EntryLookup PosixFileSystem::DoLookupEntry(std::string_view path) {
  CheckInterrupted();
  if (path.empty()) return EntryLookup::kOtherFailure;
  std::optional<std::string> host = HostPath(path);
  if (!host) return EntryLookup::kOtherFailure;
  struct stat info;
  if (::lstat(host->c_str(), &info) == 0) return EntryLookup::kFound;
  if (errno == ENOENT && ParentIsFolder(*host)) return EntryLookup::kFileNotFound;
  return EntryLookup::kOtherFailure;
}

IoStatus PosixFileSystem::DoOpenRead(std::string_view path, std::unique_ptr<InputFile>* file) {
  CheckInterrupted();
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  Fd fd;
  if (IoStatus status = OpenRegular(*host, O_RDONLY, &fd, ExistingFailure); !status.ok()) return status;
  *file = std::make_unique<PosixInputFile>(std::move(fd));
  return IoStatus();
}

IoStatus PosixFileSystem::DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) {
  CheckInterrupted();
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  // The resolved path names an existing entry in any letter case, if there is one.
  if (EntryExists(*host)) return IoStatus(DosError::kAccessDenied, EEXIST);
  Fd fd;
  // Appending: another process that opens the same file (a second run's
  // log) adds its lines after ours instead of over them.
  IoStatus status = OpenRegular(*host, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, &fd, CreateFailure);
  if (!status.ok()) return status;
  *file = std::make_unique<PosixOutputFile>(std::move(fd));
  return IoStatus();
}

IoStatus PosixFileSystem::DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) {
  CheckInterrupted();
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  Fd fd;
  IoStatus status = OpenRegular(*host, O_WRONLY | O_APPEND | O_NOFOLLOW, &fd, [](int error, const std::string& host_path) {
    return error == ELOOP ? IoStatus(DosError::kAccessDenied, ELOOP) : ExistingFailure(error, host_path);
  });
  if (status.host_error() == ELOOP) {
    // A link is followed only when it is our own, as the kernel does in
    // shared folders: another's link must not send our lines elsewhere.
    struct stat link;
    if (::lstat(host->c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != ::geteuid()) return status;
    status = OpenRegular(*host, O_WRONLY | O_APPEND, &fd, ExistingFailure);
  }
  if (!status.ok()) return status;
  struct stat info;
  if (::fstat(fd.get(), &info) != 0 || (info.st_mode & kAnyWriteBit) == 0) return DosError::kAccessDenied;
  *file = std::make_unique<PosixOutputFile>(std::move(fd));
  return IoStatus();
}

IoStatus PosixFileSystem::DoCreateAside(std::string_view folder, std::unique_ptr<AsideFile>* file) {
  CheckInterrupted();
  std::optional<std::string> host = HostPath(folder);
  if (!host) return DosError::kPathNotFound;
  if (host->empty()) host->push_back('.');
  if (temporary_files_ == TemporaryFiles::kUnnamedWhereSupported) {
    Fd fd(::open(host->c_str(), O_TMPFILE | O_WRONLY | kOpenFlags, 0666));
    if (fd.is_open()) {
      *file = std::make_unique<PosixAsideFile>(std::move(fd), std::string(), *this);
      return IoStatus();
    }
    if (!NoUnnamedFiles(errno)) {
      if (errno == ENOTDIR) return IoStatus(DosError::kPathNotFound, errno);
      return CreateFailure(errno, *host);
    }
  }
  std::string temporary;
  Fd fd;
  if (IoStatus status = CreateUniquelyNamed(*host, O_WRONLY, 0666, &temporary, &fd); !status.ok()) return status;
  *file = std::make_unique<PosixAsideFile>(std::move(fd), std::move(temporary), *this);
  return IoStatus();
}

IoStatus PosixFileSystem::DoCreateScratch(std::unique_ptr<ScratchFile>* file) {
  CheckInterrupted();
  if (temporary_files_ == TemporaryFiles::kUnnamedWhereSupported) {
    Fd fd(::open(".", O_TMPFILE | O_RDWR | kOpenFlags, 0600));
    if (fd.is_open()) {
      *file = std::make_unique<PosixScratchFile>(std::move(fd));
      return IoStatus();
    }
    if (!NoUnnamedFiles(errno)) return CreateFailure(errno, ".");
  }
  std::string temporary;
  Fd fd;
  if (IoStatus status = CreateUniquelyNamed(".", O_RDWR, 0600, &temporary, &fd); !status.ok()) return status;
  // The open descriptor is all we need: without its name nobody else can open it.
  ::unlink(temporary.c_str());
  *file = std::make_unique<PosixScratchFile>(std::move(fd));
  return IoStatus();
}

IoStatus PosixFileSystem::DoListFolder(std::string_view folder, std::vector<std::string>* names) {
  CheckInterrupted();
  std::optional<std::string> host = HostPath(folder);
  if (!host) return IoStatus(DosError::kPathNotFound);
  OpenFolder dir(::opendir(host->empty() ? "." : host->c_str()));
  if (dir == nullptr) return IoStatus::FromErrno(errno, DosError::kPathNotFound);
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    CheckInterrupted();
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names->emplace_back(name);
    errno = 0;
  }
  int error = errno;
  if (error != 0) return IoStatus::FromErrno(error, DosError::kPathNotFound);
  return IoStatus();
}

IoStatus PosixFileSystem::DoFlushFolder(std::string_view folder) {
  std::optional<std::string> host = HostPath(folder);
  if (!host) return DosError::kDiskWriteError;
  return FlushFolderAt(host->empty() ? "." : *host);
}

IoStatus PosixFileSystem::DoStampOf(std::string_view path, FileStamp* stamp) {
  CheckInterrupted();
  std::optional<std::string> host = HostPath(path);
  if (!host || host->empty()) return DosError::kPathNotFound;
  struct stat info;
  if (::stat(host->c_str(), &info) != 0) return ExistingFailure(errno, *host);
  if (!S_ISREG(info.st_mode)) return IoStatus(DosError::kAccessDenied, S_ISDIR(info.st_mode) ? EISDIR : 0);
  stamp->size = static_cast<std::uint64_t>(info.st_size);
  stamp->modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  stamp->modified_local = LocalDateTime(info.st_mtim.tv_sec);
  return IoStatus();
}

IoStatus PosixFileSystem::DoLockFile(std::string_view path, std::chrono::milliseconds wait,
                                     std::unique_ptr<FileLock>* lock, bool* held) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool retaken_late = false;
  for (;;) {
    CheckInterrupted();
    std::optional<std::string> host = HostPath(path);
    if (!host || host->empty()) return DosError::kPathNotFound;
    Fd fd;
    // Reading is all a lock needs: another user who may write the folder
    // takes it too. Never through a link: the lock file is our own.
    auto open_failure = [](int error, const std::string& host_path) {
      return error == ELOOP ? IoStatus(DosError::kAccessDenied, ELOOP) : CreateFailure(error, host_path);
    };
    IoStatus status = OpenRegular(*host, O_RDONLY | O_CREAT | O_NOFOLLOW, &fd, open_failure);
    if (!status.ok()) return status;
    for (;;) {
      if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
      if (errno == EINTR) {
        CheckInterrupted();
        continue;
      }
      if (errno != EWOULDBLOCK) return IoStatus::FromErrno(errno, DosError::kAccessDenied);
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        *held = true;
        return IoStatus();
      }
      const auto pause = std::min<std::chrono::nanoseconds>(kLockRetry, deadline - now);
      const timespec interval{0, static_cast<long>(pause.count())};
      ::nanosleep(&interval, nullptr);  // a signal cuts it short, and the check below ends the wait
      CheckInterrupted();
    }
    if (NamesOpenFile(*host, fd)) {
      *lock = std::make_unique<PosixFileLock>(std::move(fd), std::move(*host));
      return IoStatus();
    }
    // Deleted or replaced while we waited: the lock keeps nobody out. The
    // file now at the path is taken instead; past the wait, once more only,
    // so that a path that keeps changing cannot hold the run.
    if (std::chrono::steady_clock::now() >= deadline) {
      if (retaken_late) {
        *held = true;
        return IoStatus();
      }
      retaken_late = true;
    }
  }
}

IoStatus PosixFileSystem::DoCreateReplacement(std::string_view path, std::string_view aside_path,
                                              std::unique_ptr<ReplacementFile>* file) {
  CheckInterrupted();
  std::optional<std::string> target = HostPath(path);
  std::optional<std::string> aside = HostPath(aside_path);
  if (!target || !aside || target->empty() || aside->empty()) return DosError::kPathNotFound;
  // What a killed run left is ours to remove; unlink takes a link itself,
  // never what it names. Missing is fine; a missing folder shows below.
  if (::unlink(aside->c_str()) != 0 && errno != ENOENT) return CreateFailure(errno, *aside);
  Fd fd;
  IoStatus status = OpenRegular(*aside, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, &fd, CreateFailure);
  if (!status.ok()) return status;
  *file = std::make_unique<PosixReplacementFile>(std::move(fd), std::move(*aside), std::move(*target));
  return IoStatus();
}

}  // namespace wfy::platform
