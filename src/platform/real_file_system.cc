#include "platform/real_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/io_failure.h"
#include "platform/posix_write.h"

namespace wfy::platform {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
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
      char capital = FoldAscii(name[letters[k]]);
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

/// The status for a create that failed: a missing folder is "path not found".
IoStatus CreateFailure(int error) {
  if (error == ENOENT) return IoStatus(DosError::kPathNotFound, error);
  return IoStatus::FromErrno(error, DosError::kAccessDenied);
}

/// close(2); an EINTR leaves the descriptor closed on the hosts we run on.
int CloseDescriptor(int fd) {
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

// Closes a descriptor a file object owns and marks it closed.
IoStatus CloseOwned(int& fd) {
  if (fd < 0) return DosError::kFileNotOpen;
  int error = CloseDescriptor(fd);
  fd = -1;
  return error == 0 ? IoStatus() : IoStatus::FromErrno(error, DosError::kDiskWriteError);
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }

  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (fd_ < 0) return DosError::kFileNotOpen;
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return IoStatus();
      }
      if (errno != EINTR) return IoStatus::FromErrno(errno, DosError::kReadPastEnd);
    }
  }

  IoStatus Close() override { return CloseOwned(fd_); }

 private:
  int fd_;
};

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) CloseDescriptor(fd_);
  }

  IoStatus Write(std::string_view bytes) override {
    if (fd_ < 0) return DosError::kFileNotOpen;
    int error = WriteAll(fd_, bytes);
    return error == 0 ? IoStatus() : IoStatus::FromErrno(error, DosError::kDiskWriteError);
  }

  IoStatus Close() override { return CloseOwned(fd_); }

 private:
  int fd_;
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
  // O_NONBLOCK: probing a FIFO must not wait for a writer.
  int fd = ::open(host->c_str(), O_RDWR | O_NONBLOCK | kOpenFlags);
  if (fd < 0) return false;
  struct stat info;
  bool usable = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode) && (info.st_mode & kAnyWriteBit) != 0;
  if (int error = CloseDescriptor(fd); error != 0) {
    throw IoFailure(IoStatus::FromErrno(error, DosError::kDiskWriteError), "closing", path);
  }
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
  int fd = ::open(host->c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) return OpenFailure(errno, *host, DosError::kAccessDenied);
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    CloseDescriptor(fd);
    return DosError::kAccessDenied;
  }
  *file = std::make_unique<PosixInputFile>(fd);
  return IoStatus();
}

IoStatus RealFileSystem::DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  // The resolved path names an existing entry in any letter case, if there is one.
  if (EntryExists(*host)) return DosError::kAccessDenied;
  int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666);
  if (fd < 0) return CreateFailure(errno);
  *file = std::make_unique<PosixOutputFile>(fd);
  return IoStatus();
}

IoStatus RealFileSystem::DoCreateOrReplace(std::string_view path, std::unique_ptr<OutputFile>* file) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  struct stat info;
  if (::stat(host->c_str(), &info) == 0 &&
      (S_ISDIR(info.st_mode) || (info.st_mode & kAnyWriteBit) == 0)) {
    return DosError::kAccessDenied;
  }
  // Never through a symbolic link: a link planted under the fixed temporary
  // name must not make us truncate the file it points to.
  int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | kOpenFlags, 0666);
  if (fd < 0 && errno == ELOOP) return IoStatus(DosError::kAccessDenied, ELOOP);
  if (fd < 0) return CreateFailure(errno);
  *file = std::make_unique<PosixOutputFile>(fd);
  return IoStatus();
}

IoStatus RealFileSystem::DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return DosError::kPathNotFound;
  int fd = ::open(host->c_str(), O_WRONLY | O_APPEND | kOpenFlags);
  if (fd < 0) return OpenFailure(errno, *host, DosError::kAccessDenied);
  struct stat info;
  if (::fstat(fd, &info) != 0 || (info.st_mode & kAnyWriteBit) == 0) {
    CloseDescriptor(fd);
    return DosError::kAccessDenied;
  }
  *file = std::make_unique<PosixOutputFile>(fd);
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
