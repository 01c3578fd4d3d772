// The Windows host's file system behind the DOS verbs. Windows answers most
// DOS questions itself: "\" and "/", drive letters, UNC paths and letter case
// are the system's own, and its error codes are DOS's.
#include <windows.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "platform/real_file_system.h"
#include "platform/windows_error.h"

namespace wfy::platform {
namespace {

/// The path text in UTF-16. The bytes are read in the ANSI code page, the one
/// the C runtime used to hand over the arguments, so an argument comes back
/// to the name the user typed. Empty when the text cannot be converted.
std::wstring WidePath(std::string_view path) {
  if (path.empty()) return std::wstring();
  int size = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                                   nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(),
                        size);
  // A NUL would cut the path short in the system's calls.
  if (wide.find(L'\0') != std::wstring::npos) return std::wstring();
  return wide;
}

/// The status of a failed system call, keeping the system's own error code.
IoStatus LastError(DosError fallback) {
  DWORD error = ::GetLastError();
  return IoStatus(DosErrorFromWindowsError(error, fallback), static_cast<int>(error));
}

/// The error of a failed lookup of `path`. A drive letter the system does
/// not have is a missing path, not a missing file (wine says the latter).
DWORD LookupError(const std::wstring& path) {
  DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND && path.size() >= 2 && path[1] == L':') {
    const wchar_t root[] = {path[0], L':', L'\\', L'\0'};
    if (::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) error = ERROR_PATH_NOT_FOUND;
  }
  return error;
}

bool IsReadOnly(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// Opens a file; a folder, device, pipe or console at the path is no file
/// (access denied), so no run hangs on one or reads one for ever.
IoStatus OpenFile(const std::wstring& path, DWORD access, DWORD disposition, HANDLE* handle) {
  if (path.empty()) return DosError::kPathNotFound;
  HANDLE h = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = LookupError(path);
    return IoStatus(DosErrorFromWindowsError(error, DosError::kAccessDenied), static_cast<int>(error));
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      IsFolder(info.dwFileAttributes)) {
    ::CloseHandle(h);
    return DosError::kAccessDenied;
  }
  // Windows itself refuses to write a read-only file, but wine run by the
  // super-user does not: the attribute is the rule on every host.
  if ((access & (GENERIC_WRITE | FILE_APPEND_DATA)) != 0 && IsReadOnly(info.dwFileAttributes)) {
    ::CloseHandle(h);
    return DosError::kAccessDenied;
  }
  *handle = h;
  return IoStatus();
}

/// ReadFile into `buffer`; a run asked to stop ends here.
IoStatus ReadHandle(HANDLE handle, char* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  if (handle == INVALID_HANDLE_VALUE) return DosError::kFileNotOpen;
  CheckInterrupted();
  DWORD chunk = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  DWORD read = 0;
  if (!::ReadFile(handle, buffer, chunk, &read, nullptr)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return IoStatus();
    return LastError(DosError::kReadPastEnd);
  }
  *got = read;
  return IoStatus();
}

IoStatus WriteHandle(HANDLE handle, std::string_view bytes) {
  if (handle == INVALID_HANDLE_VALUE) return DosError::kFileNotOpen;
  while (!bytes.empty()) {
    CheckInterrupted();
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return LastError(DosError::kDiskWriteError);
    if (written == 0) return DosError::kDiskWriteError;
    bytes.remove_prefix(written);
  }
  return IoStatus();
}

/// One open handle, closed when dropped.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  /// Closes the handle; kFileNotOpen when none is held. It is gone
  /// afterwards whatever the result.
  IoStatus Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return DosError::kFileNotOpen;
    BOOL closed = ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    return closed ? IoStatus() : LastError(DosError::kDiskWriteError);
  }

 private:
  HANDLE handle_;
};

class WindowsInputFile : public InputFile {
 public:
  explicit WindowsInputFile(HANDLE handle) : handle_(handle) {}

  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    return ReadHandle(handle_.get(), buffer, size, got);
  }
  IoStatus Close() override { return handle_.Close(); }

 private:
  Handle handle_;
};

/// Access for a file that several runs may append to at once (the log):
/// writes land at the end, never over another's lines, and reading rights
/// let each write hold a lock.
constexpr DWORD kSharedAppend = FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE;

class WindowsOutputFile : public OutputFile {
 public:
  enum class Writers { kOnlyUs, kShared };
  WindowsOutputFile(HANDLE handle, Writers writers) : handle_(handle), writers_(writers) {}

  IoStatus Write(std::string_view bytes) override {
    if (writers_ == Writers::kOnlyUs || !handle_.is_open()) return WriteHandle(handle_.get(), bytes);
    // Appends are whole on NTFS, but not on every file system or share (nor
    // under wine): each write holds the whole file's lock, so that writers
    // take turns.
    OVERLAPPED whole{};
    if (!::LockFileEx(handle_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      return LastError(DosError::kDiskWriteError);
    }
    // Released on every way out, the interruption's too: the lock is not
    // reentrant, and the run's last lines go through this handle.
    struct Unlock {
      HANDLE handle;
      OVERLAPPED* whole;
      ~Unlock() { ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, whole); }
    } unlock{handle_.get(), &whole};
    return WriteHandle(handle_.get(), bytes);
  }
  IoStatus Sync() override {
    if (!handle_.is_open()) return DosError::kFileNotOpen;
    if (!::FlushFileBuffers(handle_.get())) return LastError(DosError::kDiskWriteError);
    return IoStatus();
  }
  IoStatus Close() override { return handle_.Close(); }

 private:
  Handle handle_;
  Writers writers_;
};

/// A name for a temporary file that no mailer or tosser takes for a message
/// ("*.msg") and that no other process picks: process id, a counter and the
/// clock.
std::wstring TemporaryName() {
  static unsigned counter = 0;
  wchar_t name[64];
  std::swprintf(name, 64, L".wfy-%lu-%u-%llx.tmp", ::GetCurrentProcessId(), ++counter,
                static_cast<unsigned long long>(::GetTickCount64()));
  return name;
}

/// `folder` joined with `name`; an empty folder is the current one.
std::wstring JoinWide(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  wchar_t last = folder.back();
  if (last == L'\\' || last == L'/' || last == L':') return folder + name;
  return folder + L'\\' + name;
}

/// Creates a new file of a fresh temporary name in `folder`, exclusively.
IoStatus CreateUniquelyNamed(const std::wstring& folder, DWORD access, DWORD share, DWORD flags,
                             std::wstring* path, HANDLE* handle) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = JoinWide(folder, TemporaryName());
    *handle = ::CreateFileW(path->c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
    if (*handle != INVALID_HANDLE_VALUE) return IoStatus();
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return IoStatus(DosErrorFromWindowsError(error, DosError::kAccessDenied), static_cast<int>(error));
    }
  }
  return IoStatus(DosError::kAccessDenied, ERROR_FILE_EXISTS);
}

/// A message written under a temporary name in its folder, flushed, then
/// moved to its name by a move that replaces nothing. Dropped unpublished,
/// the temporary file is deleted; only a process killed outright (Task
/// Manager, TerminateProcess) leaves it.
class WindowsAsideFile : public AsideFile {
 public:
  WindowsAsideFile(HANDLE handle, std::wstring temporary)
      : handle_(handle), temporary_(std::move(temporary)) {}
  ~WindowsAsideFile() override {
    if (temporary_.empty()) return;
    std::ignore = handle_.Close();
    ::DeleteFileW(temporary_.c_str());
  }

  IoStatus Write(std::string_view bytes) override { return WriteHandle(handle_.get(), bytes); }

  IoStatus Publish(const ShortText& path, bool* name_taken) override {
    *name_taken = false;
    if (temporary_.empty()) return DosError::kFileNotOpen;
    CheckInterrupted();
    if (handle_.is_open()) {
      // On the disk before it has a name a mailer looks for.
      if (!::FlushFileBuffers(handle_.get())) return LastError(DosError::kDiskWriteError);
      if (IoStatus status = handle_.Close(); !status.ok()) return status;
    }
    std::wstring target = WidePath(path.view());
    if (target.empty()) return DosError::kPathNotFound;
    // The system's names are blind to letter case: "5.MSG" takes "5.msg".
    if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
      *name_taken = true;
      return IoStatus();
    }
    if (!::MoveFileExW(temporary_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        *name_taken = true;
        return IoStatus();
      }
      return IoStatus(DosErrorFromWindowsError(error, DosError::kAccessDenied), static_cast<int>(error));
    }
    temporary_.clear();
    return IoStatus();
  }

 private:
  Handle handle_;
  std::wstring temporary_;
};

/// Opened for this process alone and deleted by the system when closed,
/// even when the process is killed.
class WindowsScratchFile : public ScratchFile {
 public:
  explicit WindowsScratchFile(HANDLE handle) : handle_(handle) {}

  IoStatus Write(std::string_view bytes) override { return WriteHandle(handle_.get(), bytes); }
  IoStatus Rewind() override {
    if (!handle_.is_open()) return DosError::kFileNotOpen;
    CheckInterrupted();
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(handle_.get(), start, nullptr, FILE_BEGIN)) return LastError(DosError::kReadPastEnd);
    return IoStatus();
  }
  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    return ReadHandle(handle_.get(), buffer, size, got);
  }
  IoStatus Close() override { return handle_.Close(); }

 private:
  Handle handle_;
};

/// The bytes of a name the system gives, in the ANSI code page (the way
/// back of WidePath).
std::string NarrowName(const wchar_t* name) {
  int size = ::WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, name, -1, narrow.data(), size, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(size) - 1);
  return narrow;
}

/// Attributes of the entry at `path`; INVALID_FILE_ATTRIBUTES with the
/// system's error when there is none.
DWORD Attributes(const std::wstring& path) {
  if (path.empty()) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return ::GetFileAttributesW(path.c_str());
}

}  // namespace

// Drive folders from the environment are a POSIX host's way to give DOS
// drives; Windows has drives of its own.
// Windows has no unnamed files: aside and scratch files always have a name.
RealFileSystem::RealFileSystem(EnvironmentLookup environment, TemporaryFiles temporary_files)
    : environment_(std::move(environment)), temporary_files_(temporary_files) {}

bool RealFileSystem::DoFileExists(std::string_view path) {
  CheckInterrupted();
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (!OpenFile(WidePath(path), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, &opened).ok()) return false;
  Handle handle(opened);
  CheckIo(handle.Close(), "closing", path);
  return true;
}

bool RealFileSystem::DoDirectoryExists(std::string_view path) {
  CheckInterrupted();
  if (path.empty()) return true;
  DWORD attributes = Attributes(WidePath(path));
  return attributes != INVALID_FILE_ATTRIBUTES && IsFolder(attributes);
}

EntryLookup RealFileSystem::DoLookupEntry(std::string_view path) {
  CheckInterrupted();
  if (path.empty()) return EntryLookup::kOtherFailure;
  std::wstring wide = WidePath(path);
  if (Attributes(wide) != INVALID_FILE_ATTRIBUTES) return EntryLookup::kFound;
  // The system tells a missing entry in an existing folder (2) from a
  // missing folder (3) itself.
  return LookupError(wide) == ERROR_FILE_NOT_FOUND ? EntryLookup::kFileNotFound : EntryLookup::kOtherFailure;
}

IoStatus RealFileSystem::DoOpenRead(std::string_view path, std::unique_ptr<InputFile>* file) {
  CheckInterrupted();
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IoStatus error = OpenFile(WidePath(path), GENERIC_READ, OPEN_EXISTING, &handle); !error.ok()) return error;
  *file = std::make_unique<WindowsInputFile>(handle);
  return IoStatus();
}

IoStatus RealFileSystem::DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) {
  CheckInterrupted();
  HANDLE handle = INVALID_HANDLE_VALUE;
  // CREATE_NEW fails on any existing entry, in any letter case. Appending
  // only: another process that opens the same file (a second run's log)
  // adds its lines after ours instead of over them.
  if (IoStatus error = OpenFile(WidePath(path), kSharedAppend, CREATE_NEW, &handle); !error.ok()) {
    return error;
  }
  *file = std::make_unique<WindowsOutputFile>(handle, WindowsOutputFile::Writers::kShared);
  return IoStatus();
}

IoStatus RealFileSystem::DoCreateOrReplace(std::string_view path, std::unique_ptr<OutputFile>* file) {
  CheckInterrupted();
  std::wstring wide = WidePath(path);
  DWORD attributes = Attributes(wide);
  // Never through a link: one planted under the fixed temporary name must
  // not make us truncate the file it points to.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (IsFolder(attributes) || IsReadOnly(attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
    return DosError::kAccessDenied;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IoStatus error = OpenFile(wide, GENERIC_WRITE, CREATE_ALWAYS, &handle); !error.ok()) return error;
  *file = std::make_unique<WindowsOutputFile>(handle, WindowsOutputFile::Writers::kOnlyUs);
  return IoStatus();
}

IoStatus RealFileSystem::DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) {
  CheckInterrupted();
  HANDLE handle = INVALID_HANDLE_VALUE;
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end.
  if (IoStatus error = OpenFile(WidePath(path), kSharedAppend, OPEN_EXISTING, &handle); !error.ok()) return error;
  *file = std::make_unique<WindowsOutputFile>(handle, WindowsOutputFile::Writers::kShared);
  return IoStatus();
}

IoStatus RealFileSystem::DoDelete(std::string_view path) {
  CheckInterrupted();
  std::wstring wide = WidePath(path);
  if (wide.empty()) return DosError::kPathNotFound;
  DWORD attributes = Attributes(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && (IsFolder(attributes) || IsReadOnly(attributes))) {
    return DosError::kAccessDenied;
  }
  if (!::DeleteFileW(wide.c_str())) return LastError(DosError::kAccessDenied);
  return IoStatus();
}

IoStatus RealFileSystem::DoCreateAside(std::string_view folder, std::unique_ptr<AsideFile>* file) {
  CheckInterrupted();
  std::wstring wide = WidePath(folder);
  if (wide.empty() && !folder.empty()) return DosError::kPathNotFound;
  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IoStatus status = CreateUniquelyNamed(wide, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL, &temporary, &handle);
      !status.ok()) {
    return status;
  }
  *file = std::make_unique<WindowsAsideFile>(handle, std::move(temporary));
  return IoStatus();
}

IoStatus RealFileSystem::DoCreateScratch(std::unique_ptr<ScratchFile>* file) {
  CheckInterrupted();
  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IoStatus status = CreateUniquelyNamed(L"", GENERIC_READ | GENERIC_WRITE, 0,
                                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, &temporary,
                                            &handle);
      !status.ok()) {
    return status;
  }
  *file = std::make_unique<WindowsScratchFile>(handle);
  return IoStatus();
}

IoStatus RealFileSystem::DoListFolder(std::string_view folder, std::vector<std::string>* names) {
  CheckInterrupted();
  std::wstring wide = WidePath(folder);
  if (wide.empty() && !folder.empty()) return DosError::kPathNotFound;
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileExW(JoinWide(wide, L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                   nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return LastError(DosError::kPathNotFound);
  do {
    std::wstring_view name(entry.cFileName);
    if (name != L"." && name != L"..") names->push_back(NarrowName(entry.cFileName));
  } while (::FindNextFileW(find, &entry));
  DWORD error = ::GetLastError();
  ::FindClose(find);
  if (error != ERROR_NO_MORE_FILES) return IoStatus(DosErrorFromWindowsError(error, DosError::kPathNotFound),
                                                    static_cast<int>(error));
  return IoStatus();
}

// A message's move writes through (MOVEFILE_WRITE_THROUGH): its name is on
// the disk already.
IoStatus RealFileSystem::DoFlushFolder(std::string_view) { return IoStatus(); }

}  // namespace wfy::platform
