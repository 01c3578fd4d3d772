#include "platform/real_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ascii_text.h"
#include "platform/fd.h"
#include "platform/io_failure.h"
#include "platform/posix_write.h"

namespace wfy::platform {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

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
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters.push_back(i);
  }
  constexpr std::size_t kAllSpellingsUpTo = 4;  // letters; 16 spellings
  const bool try_all = letters.size() <= kAllSpellingsUpTo;
  const std::size_t tries = try_all ? std::size_t{1} << letters.size() : 1;
  std::string spelling(name);
  for (std::size_t mask = 0; mask < tries; ++mask) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      char capital = AsciiUpper(name[letters[k]]);
      bool small = try_all && ((mask >> (letters.size() - 1 - k)) & 1) != 0;
      spelling[letters[k]] = small ? static_cast<char>(capital - 'A' + 'a') : capital;
    }
    if (spelling != name && EntryExists(Join(folder, spelling))) return spelling;
  }
  if (try_all) return std::nullopt;  // every spelling was tried
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!EqualIgnoringAsciiCase(candidate, name)) continue;
    if (candidate == name) {
      best = std::string(candidate);
      break;
    }
    // std::string compares as unsigned bytes, which is the order we want.
    if (!best || candidate < *best) best = std::string(candidate);
  }
  ::closedir(dir);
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

bool ParentIsFolder(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat info;
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(Fd fd) : fd_(std::move(fd)) {}

  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (!fd_.is_open()) return DosError::kFileNotOpen;
    for (;;) {
      ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return IoStatus();
      }
      if (errno != EINTR) return IoStatus::FromErrno(errno, DosError::kReadPastEnd);
    }
  }

  IoStatus Close() override { return fd_.Close(); }

 private:
  Fd fd_;
};

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(Fd fd) : fd_(std::move(fd)) {}

  IoStatus Write(std::string_view bytes) override {
    if (!fd_.is_open()) return DosError::kFileNotOpen;
    int error = WriteAll(fd_.get(), bytes);
    return error == 0 ? IoStatus() : IoStatus::FromErrno(error, DosError::kDiskWriteError);
  }

  IoStatus Close() override { return fd_.Close(); }

 private:
  Fd fd_;
};

}  // namespace

RealFileSystem::RealFileSystem(EnvironmentLookup environment) : environment_(std::move(environment)) {}

std::optional<std::string> RealFileSystem::HostPath(std::string_view path) const {
  std::optional<std::string> mapped = MapDosPath(path, environment_);
  if (!mapped) return std::nullopt;
  return ResolveLetterCase(*mapped);
}

bool RealFileSystem::DoFileExists(std::string_view path) {
  std::optional<std::string> host = HostPath(path);
  if (!host || host->empty()) return false;
  Fd fd(::open(host->c_str(), O_RDWR | O_NONBLOCK | kOpenFlags));
  if (!fd.is_open()) return false;
  struct stat info;
  bool usable = ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & kAnyWriteBit) != 0;
  CheckIo(fd.Close(), "closing", path);
  return usable;
}

bool RealFileSystem::DoDirectoryExists(std::string_view path) {
  if (path.empty()) return true;
  std::optional<std::string> host = HostPath(path);
  if (!host) return false;
  struct stat info;
  if (::stat(host->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return ::faccessat(AT_FDCWD, host->c_str(), X_OK, AT_EACCESS) == 0;
}

EntryLookup RealFileSystem::DoLookupEntry(std::string_view path) {
  if (path.empty()) return EntryLookup::kOtherFailure;
  std::optional<std::string> host = HostPath(path);
  if (!host) return EntryLookup::kOtherFailure;
  struct stat info;
  if (::lstat(host->c_str(), &info) == 0) return EntryLookup::kFound;
  if (errno == ENOENT && ParentIsFolder(*host)) return EntryLookup::kFileNotFound;
  return EntryLookup::kOtherFailure;
}

IoStatus RealFileSystem::DoOpenRead(std::string_view path, std::unique_ptr<InputFile>* file) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  Fd fd;
  if (IoStatus status = OpenRegular(*host, O_RDONLY, &fd, ExistingFailure); !status.ok()) return status;
  *file = std::make_unique<PosixInputFile>(std::move(fd));
  return IoStatus();
}

IoStatus RealFileSystem::DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  // The resolved path names an existing entry in any letter case, if there is one.
  if (EntryExists(*host)) return IoStatus(DosError::kAccessDenied, EEXIST);
  Fd fd;
  IoStatus status = OpenRegular(*host, O_WRONLY | O_CREAT | O_EXCL, &fd, CreateFailure);
  if (!status.ok()) return status;
  *file = std::make_unique<PosixOutputFile>(std::move(fd));
  return IoStatus();
}

IoStatus RealFileSystem::DoCreateOrReplace(std::string_view path, std::unique_ptr<OutputFile>* file) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  struct stat info;
  if (::stat(host->c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || (info.st_mode & kAnyWriteBit) == 0)) {
    return DosError::kAccessDenied;
  }
  // Never through a symbolic link: a link planted under the fixed temporary
  // name must not make us truncate the file it points to.
  Fd fd;
  IoStatus status = OpenRegular(*host, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, &fd,
                                [](int error, const std::string& host_path) {
                                  if (error == ELOOP) return IoStatus(DosError::kAccessDenied, ELOOP);
                                  return CreateFailure(error, host_path);
                                });
  if (!status.ok()) return status;
  *file = std::make_unique<PosixOutputFile>(std::move(fd));
  return IoStatus();
}

IoStatus RealFileSystem::DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  Fd fd;
  if (IoStatus status = OpenRegular(*host, O_WRONLY | O_APPEND, &fd, ExistingFailure); !status.ok()) return status;
  struct stat info;
  if (::fstat(fd.get(), &info) != 0 || (info.st_mode & kAnyWriteBit) == 0) return DosError::kAccessDenied;
  *file = std::make_unique<PosixOutputFile>(std::move(fd));
  return IoStatus();
}

IoStatus RealFileSystem::DoDelete(std::string_view path) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  struct stat info;
  if (::lstat(host->c_str(), &info) == 0 &&
      (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && (info.st_mode & kAnyWriteBit) == 0))) {
    return DosError::kAccessDenied;
  }
  if (::unlink(host->c_str()) != 0) return OpenFailure(errno, *host, DosError::kAccessDenied);
  return IoStatus();
}

}  // namespace wfy::platform
