/*
 * Keeps named records as plain files in one state folder, whose path comes from the environment or
 * the caller. TakeLock and Read open their files through OpenFile, and so does Replace for the
 * file it writes aside before renaming it over the record. MakeFolder has to succeed first where
 * the folder may be missing, since the other methods don't create it. Nothing here takes the lock
 * on a caller's behalf: whoever calls Replace must already hold it. Waits and retries go through
 * CheckInterrupted, so a recorded signal can end them.
 */
#include "platform/posix/posix_record_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <algorithm>

#include "platform/posix/posix_fd.h"
#include "platform/interruption.h"
#include "platform/posix/posix_write.h"

namespace wfy::platform {

namespace {

class PosixHeldLock : public HeldLock {
 public:
  explicit PosixHeldLock(Fd fd) : fd_(std::move(fd)) {}

 private:
  Fd fd_;  // closing it releases the lock
};

/// A missing file is "file not found", a missing folder "path not found".
IoStatus MissingOr(int error, DosError fallback) {
  if (error == ENOENT) return IoStatus(DosError::kFileNotFound, error);
  if (error == ENOTDIR) return IoStatus(DosError::kPathNotFound, error);
  return IoStatus::FromErrno(error, fallback);
}

IoStatus Sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return IoStatus::FromErrno(errno, DosError::kDiskWriteError);
    CheckInterrupted();
  }
  return IoStatus();
}

/// Opens `path` as a regular file; anything else is access denied.
IoStatus OpenFile(const std::string& path, int flags, Fd* fd) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no peer. The type is checked only on
  // the open descriptor, so the file examined is the one used.
  Fd opened(::open(path.c_str(), flags | O_NONBLOCK | kOpenFlags, 0666));
  if (!opened.is_open()) return MissingOr(errno, DosError::kAccessDenied);
  struct stat info;
  if (::fstat(opened.get(), &info) != 0) return IoStatus::FromErrno(errno, DosError::kAccessDenied);
  if (!S_ISREG(info.st_mode)) return IoStatus(DosError::kAccessDenied, S_ISDIR(info.st_mode) ? EISDIR : 0);
  // The flag was needed only for the open, so it is taken off again before the caller gets the
  // descriptor.
  int status_flags = ::fcntl(opened.get(), F_GETFL);
  if (status_flags < 0 || ::fcntl(opened.get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return IoStatus::FromErrno(errno, DosError::kAccessDenied);
  }
  *fd = std::move(opened);
  return IoStatus();
}

}  // namespace

std::string PosixStateFolder(const EnvironmentLookup& environment) {
  auto value = [&environment](const char* name) {
    const char* text = environment(name);
    return std::string(text == nullptr ? "" : text);
  };
  if (std::string folder = value("WFY_STATE_DIR"); !folder.empty()) return folder;
  // A relative XDG_STATE_HOME is invalid and to be ignored.
  if (std::string state = value("XDG_STATE_HOME"); !state.empty() && state.front() == '/') {
    return state + (state.back() == '/' ? "" : "/") + "wfy";
  }
  if (std::string home = value("HOME"); !home.empty()) {
    return home + (home.back() == '/' ? "" : "/") + ".local/state/wfy";
  }
  return std::string();
}

// The environment is copied, not moved, because PosixStateFolder reads it in the same call and the
// order in which arguments are evaluated is unspecified.
PosixRecordFiles::PosixRecordFiles(EnvironmentLookup environment)
    : PosixRecordFiles(environment, PosixStateFolder(environment)) {}

// Trailing slashes go, but a lone "/" stays: "/srv/wfy//" becomes "/srv/wfy".
PosixRecordFiles::PosixRecordFiles(EnvironmentLookup environment, std::string folder)
    : files_(std::move(environment)), folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

std::unique_ptr<RecordFiles> MakeHostRecordFiles(const EnvironmentLookup& environment) {
  return std::make_unique<PosixRecordFiles>(environment);
}

std::string PosixRecordFiles::Folder() const { return folder_; }

std::string PosixRecordFiles::PathOf(std::string_view name) const {
  // With an empty folder the bare name results, which is relative to the working directory.
  return folder_ + (folder_.empty() || folder_.back() == '/' ? "" : "/") + std::string(name);
}

IoStatus PosixRecordFiles::MakeFolder() {
  CheckInterrupted();
  const std::string& folder = folder_;
  // The search starts at 1 to skip a leading slash. "/h/.local/state" gives "/h", "/h/.local" and
  // then, with no slash left, the whole path.
  if (folder.empty()) return IoStatus(DosError::kPathNotFound);
  // Each missing folder on the way, private as state folders are.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string part = folder.substr(0, slash);
    struct stat info;
    // EEXIST is let through because another process may make the same folder between the stat and
    // the mkdir. The check after the loop settles whether the result is a folder.
    if (::stat(part.c_str(), &info) != 0 && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return MissingOr(errno, DosError::kAccessDenied);
    }
    if (slash == std::string::npos) break;
  }
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) return MissingOr(errno, DosError::kPathNotFound);
  if (!S_ISDIR(info.st_mode)) return IoStatus(DosError::kPathNotFound, ENOTDIR);
  return IoStatus();
}

IoStatus PosixRecordFiles::ResolveNode(const ShortText& control_path, std::string* node) {
  CheckInterrupted();
  std::optional<std::string> host = files_.ResolvedHostPath(control_path.view());
  if (!host || host->empty()) return IoStatus(DosError::kPathNotFound);
  char resolved[PATH_MAX];
  // realpath fails unless the file exists, so a control file has to be there before its node can
  // be named.
  if (::realpath(host->c_str(), resolved) == nullptr) return MissingOr(errno, DosError::kAccessDenied);
  *node = resolved;
  return IoStatus();
}

IoStatus PosixRecordFiles::TakeLock(std::string_view name, std::chrono::milliseconds wait,
                                   std::unique_ptr<HeldLock>* lock, bool* held) {
  *held = false;
  CheckInterrupted();
  Fd fd;
  if (IoStatus status = OpenFile(PathOf(name), O_RDWR | O_CREAT | O_NOFOLLOW, &fd); !status.ok()) return status;
  // The first try comes before the deadline is looked at, so a wait of zero still makes one
  // attempt.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    CheckInterrupted();
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      *lock = std::make_unique<PosixHeldLock>(std::move(fd));
      return IoStatus();
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return IoStatus::FromErrno(errno, DosError::kAccessDenied);
    // A lock held elsewhere is not an error: the status is ok, `held` is true and `lock` is left
    // untouched. Callers must look at both.
    if (std::chrono::steady_clock::now() >= deadline) {
      *held = true;
      return IoStatus();
    }
    // The seconds field is fixed at 0, so kLockRetry must stay below one second; nanosleep rejects
    // a larger nanosecond count and the loop would spin.
    timespec pause{0, std::chrono::nanoseconds(kLockRetry).count()};
    ::nanosleep(&pause, nullptr);  // a signal cuts it short, and the check above ends the wait
  }
}

IoStatus PosixRecordFiles::Read(std::string_view name, std::string* bytes, std::size_t limit) {
  CheckInterrupted();
  bytes->clear();
  Fd fd;
  if (IoStatus status = OpenFile(PathOf(name), O_RDONLY, &fd); !status.ok()) return status;
  char buffer[4096];
  // Reading stops at `limit` without an error, so a longer file comes back cut short. With a limit
  // of 5000, the requests are for at most 4096 and then 904 bytes.
  while (bytes->size() < limit) {
    ssize_t got = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - bytes->size()));
    if (got < 0) {
      if (errno == EINTR) {
        CheckInterrupted();
        continue;
      }
      return IoStatus::FromErrno(errno, DosError::kReadPastEnd);
    }
    if (got == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
  return fd.Close();
}

IoStatus PosixRecordFiles::Replace(std::string_view name, std::string_view bytes) {
  CheckInterrupted();
  const std::string target = PathOf(name);
  // One writer at a time holds the node's lock, so a fixed name aside will do.
  const std::string aside = target + ".new";
  Fd fd;
  IoStatus status = OpenFile(aside, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, &fd);
  // With O_CREAT a missing file is no failure, so "file not found" here means the folder is
  // missing.
  if (!status.ok()) return status.code() == DosError::kFileNotFound ? IoStatus(DosError::kPathNotFound) : status;
  // Gone on every way out before the rename, an interruption's too.
  struct Aside {
    const std::string& path;
    bool renamed = false;
    ~Aside() {
      if (!renamed) ::unlink(path.c_str());
    }
  } guard{aside};
  if (int error = WriteAll(fd.get(), bytes); error != 0) return IoStatus::FromErrno(error, DosError::kDiskWriteError);
  // The bytes must reach the disk before the rename; otherwise a crash could leave the record's
  // name on an empty or partial file.
  if (IoStatus synced = Sync(fd.get()); !synced.ok()) return synced;
  if (IoStatus closed = fd.Close(); !closed.ok()) return closed;
  if (::rename(aside.c_str(), target.c_str()) != 0) return IoStatus::FromErrno(errno, DosError::kAccessDenied);
  guard.renamed = true;
  // The new name is on the disk only once the folder is.
  Fd folder(::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | kOpenFlags));
  // From here on a failure is reported although the new record is already in place under its name.
  if (!folder.is_open()) return IoStatus::FromErrno(errno, DosError::kDiskWriteError);
  return Sync(folder.get());
}

}  // namespace wfy::platform
