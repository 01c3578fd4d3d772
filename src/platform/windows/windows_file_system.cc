// The Windows host's file system behind the DOS verbs. Windows answers most
// DOS questions itself: "\" and "/", drive letters, UNC paths and letter case
// are the system's own, and its error codes are DOS's.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "text/ascii_text.h"
#include "platform/host_file_system.h"
#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "platform/scope_exit.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_file_system.h"
#include "platform/windows/windows_error.h"
#include "platform/windows/windows_handle.h"
#include "platform/windows/windows_log_lock.h"
#include "platform/windows/windows_text.h"

namespace wfy::platform {
namespace {

using text::IsAsciiLetter;

/// The host path of a path text: its code page 866 bytes in UTF-16, the
/// encoding of the control file, in which the arguments arrive too. A
/// leading drive ("C:") whose WFY_DRIVE_C names a folder starts at that
/// folder, as on POSIX hosts; without the variable the system's own drive is
/// meant. Empty when the text cannot name a file (a NUL in it).
std::wstring WidePath(std::string_view path, const EnvironmentLookup& environment) {
  std::wstring wide = WideFromCp866(path);
  if (wide.find(L'\0') != std::wstring::npos) return std::wstring();
  if (path.size() < 2 || path[1] != ':' || !IsAsciiLetter(path[0])) return wide;
  const std::string variable = std::string("WFY_DRIVE_") + text::AsciiUpper(path[0]);
  const char* folder_value = environment ? environment(variable.c_str()) : nullptr;
  if (folder_value == nullptr || *folder_value == '\0') return wide;
  // "C:\X", "C:X" and a folder written with or without its own trailing
  // separator all give <folder>\X; "C:" is the folder itself.
  std::wstring folder = WideFromUtf8(folder_value);
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  std::wstring rest = wide.substr(2);
  if (rest.empty() || !IsSeparator(rest.front())) rest.insert(0, 1, L'\\');
  return folder + rest;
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

/// True when the path names a device rather than a file: "NUL", "CON" or
/// "COM1" in any folder, a pipe, a volume. The system says so by the full
/// path it makes of it ("\\.\NUL"), without opening anything.
bool NamesDevice(const std::wstring& path) {
  wchar_t buffer[MAX_PATH + 1];
  DWORD size = ::GetFullPathNameW(path.c_str(), MAX_PATH + 1, buffer, nullptr);
  std::wstring full;
  if (size > MAX_PATH) {
    full.resize(size);
    size = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(size);
  } else {
    full.assign(buffer, size);
  }
  // "\\.\" and "\\?\" lead into the system's own name spaces; a drive
  // path ("\\?\C:\X") or a share ("\\?\UNC\") there is still a file.
  if (full.size() < 4 || !IsSeparator(full[0]) || !IsSeparator(full[1]) || (full[2] != L'.' && full[2] != L'?') ||
      !IsSeparator(full[3])) {
    return false;
  }
  std::wstring_view rest = std::wstring_view(full).substr(4);
  bool drive_path = rest.size() >= 3 && rest[1] == L':' && IsSeparator(rest[2]);
  bool share = rest.size() > 4 && (rest[0] == L'U' || rest[0] == L'u') && (rest[1] == L'N' || rest[1] == L'n') &&
               (rest[2] == L'C' || rest[2] == L'c') && IsSeparator(rest[3]);
  return !drive_path && !share;
}

/// Opens a file; a folder, device, pipe or console at the path is no file
/// (access denied), so no run hangs on one or reads one for ever.
IoStatus OpenFile(const std::wstring& path, DWORD access, DWORD disposition, HANDLE* handle) {
  if (path.empty()) return DosError::kPathNotFound;
  HANDLE h = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = LookupError(path);
    return WindowsStatus(error, DosError::kAccessDenied);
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
    return IoStatus::WhileReading(LastError(DosError::kReadPastEnd));
  }
  *got = read;
  return IoStatus();
}

/// Whether a write is stopped once the run is asked to stop.
enum class OnInterruption { kStop, kWriteOn };

IoStatus WriteHandle(HANDLE handle, std::string_view bytes, OnInterruption interruption = OnInterruption::kStop) {
  if (handle == INVALID_HANDLE_VALUE) return DosError::kFileNotOpen;
  while (!bytes.empty()) {
    if (interruption == OnInterruption::kStop) CheckInterrupted();
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return LastError(DosError::kDiskWriteError);
    if (written == 0) return DosError::kDiskWriteError;
    bytes.remove_prefix(written);
  }
  return IoStatus();
}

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

/// How long a log write waits for its turn, how long before Ctrl-C may end
/// the wait, and how often it looks.
constexpr ULONGLONG kLogTurnWaitMilliseconds = 10'000;
constexpr ULONGLONG kLogTurnMomentMilliseconds = 1'000;
constexpr DWORD kLogTurnPollMilliseconds = 5;

/// Waits for the log's lock. Another run holds it for a moment at most, and
/// a line waiting that long is written whatever comes (it may be the
/// "Success!" of a message already in place); a longer wait means a run
/// stuck while holding it, or another program that locked the whole log:
/// Ctrl-C ends that wait, and after ten seconds the write is refused. The
/// lock is tried without blocking, so that the wait can end between tries.
IoStatus TakeLogTurn(HANDLE handle) {
  const ULONGLONG started = ::GetTickCount64();
  for (;;) {
    if (TryLockLogTurn(handle)) return IoStatus();
    DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION) {
      return WindowsStatus(error, DosError::kDiskWriteError);
    }
    const ULONGLONG waited = ::GetTickCount64() - started;
    if (waited >= kLogTurnWaitMilliseconds) return IoStatus(DosError::kAccessDenied, ERROR_LOCK_VIOLATION);
    if (waited >= kLogTurnMomentMilliseconds) CheckInterrupted();
    ::Sleep(kLogTurnPollMilliseconds);
  }
}

class WindowsOutputFile : public OutputFile {
 public:
  explicit WindowsOutputFile(HANDLE handle) : handle_(handle) {}

  IoStatus Write(std::string_view bytes) override {
    if (!handle_.is_open()) return DosError::kFileNotOpen;
    // Appends are whole on NTFS, but not on every file system or share (nor
    // under wine): writers take turns.
    if (!turn_held_) {
      if (IoStatus status = TakeLogTurn(handle_.get()); !status.ok()) return status;
    }
    // Released on every way out: the run's last lines go through this handle.
    const ScopeExit unlock([this] {
      UnlockLogTurn(handle_.get());
      turn_held_ = false;
    });
    // A line the log has its turn for is written whatever comes: a message
    // put in place just before Ctrl-C still gets its "Success!". The run
    // stops at its next file operation.
    return WriteHandle(handle_.get(), bytes, OnInterruption::kWriteOn);
  }
  // The turn is taken before the message the line tells of is put in place:
  // a wait for it (another program holding the log) then comes while the
  // message can still be left out, and Ctrl-C may end it.
  IoStatus ReserveNextWrite(std::size_t) override {
    if (!handle_.is_open()) return DosError::kFileNotOpen;
    if (turn_held_) return IoStatus();
    if (IoStatus status = TakeLogTurn(handle_.get()); !status.ok()) return status;
    turn_held_ = true;
    return IoStatus();
  }
  IoStatus Sync() override {
    if (!handle_.is_open()) return DosError::kFileNotOpen;
    if (!::FlushFileBuffers(handle_.get())) return LastError(DosError::kDiskWriteError);
    return IoStatus();
  }
  IoStatus Close() override { return handle_.Close(); }

 private:
  Handle handle_;
  bool turn_held_ = false;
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
      return WindowsStatus(error, DosError::kAccessDenied);
    }
  }
  return IoStatus(DosError::kAccessDenied, ERROR_FILE_EXISTS);
}

/// How long a message's move into place is tried again while something else
/// holds its file (an antivirus scanner, the indexer), and how often.
constexpr ULONGLONG kPublishRetryMilliseconds = 2'000;
constexpr DWORD kPublishPauseMilliseconds = 50;

/// A message written under a temporary name in its folder, flushed, then
/// moved to its name by a move that replaces nothing. Dropped unpublished,
/// the temporary file is deleted; only a process killed outright (Task
/// Manager, TerminateProcess) leaves it.
class WindowsAsideFile : public AsideFile {
 public:
  WindowsAsideFile(HANDLE handle, std::wstring temporary, EnvironmentLookup environment)
      : handle_(handle), temporary_(std::move(temporary)), environment_(std::move(environment)) {}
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
    std::wstring target = WidePath(path.view(), environment_);
    if (target.empty()) return DosError::kPathNotFound;
    const ULONGLONG deadline = ::GetTickCount64() + kPublishRetryMilliseconds;
    for (;;) {
      // The last moment an interruption leaves the message out: once it is
      // moved, nothing here stops the run before the caller reports it.
      CheckInterrupted();
      // The system's names are blind to letter case: "5.MSG" takes "5.msg".
      if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        *name_taken = true;
        return IoStatus();
      }
      if (::MoveFileExW(temporary_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) break;
      DWORD error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        *name_taken = true;
        return IoStatus();
      }
      // A scanner that opened the new file keeps it from moving for a moment.
      if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || ::GetTickCount64() >= deadline) {
        return WindowsStatus(error, DosError::kAccessDenied);
      }
      ::Sleep(kPublishPauseMilliseconds);
    }
    temporary_.clear();
    return IoStatus();
  }

 private:
  Handle handle_;
  std::wstring temporary_;
  EnvironmentLookup environment_;
};

/// Opened for this process alone and deleted by the system when closed,
/// even when the process is killed.
class WindowsScratchFile : public ScratchFile {
 public:
  explicit WindowsScratchFile(HANDLE handle) : handle_(handle) {}

  IoStatus Write(std::string_view bytes) override { return WriteHandle(handle_.get(), bytes); }
  IoStatus Seek(std::uint64_t offset) override {
    if (!handle_.is_open()) return DosError::kFileNotOpen;
    CheckInterrupted();
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
      return IoStatus(DosError::kReadPastEnd, ERROR_NEGATIVE_SEEK);
    }
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(handle_.get(), position, nullptr, FILE_BEGIN)) return LastError(DosError::kReadPastEnd);
    return IoStatus();
  }
  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    return ReadHandle(handle_.get(), buffer, size, got);
  }
  IoStatus Close() override { return handle_.Close(); }

 private:
  Handle handle_;
};

/// The folder of a wide path, so that it opens as that folder: "C:\" for
/// "C:\X", "C:" for "C:X", "" (the current folder) for a bare name.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : std::wstring();
  if (cut == 0 || path[cut - 1] == L':') return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

/// Flushes the entries of the folder at `folder` ("" for the current one)
/// to the disk through a handle of the folder; anything but a folder there,
/// or a failure, is kDiskWriteError.
IoStatus FlushFolderAt(const std::wstring& folder) {
  // A flush needs a right to write; adding files is the one the program
  // has in any folder it writes to.
  HANDLE opened = ::CreateFileW(folder.empty() ? L"." : folder.c_str(), FILE_ADD_FILE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return IoStatus(DosError::kDiskWriteError, static_cast<int>(::GetLastError()));
  Handle handle(opened);
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle.get(), &info) || !IsFolder(info.dwFileAttributes)) {
    return IoStatus(DosError::kDiskWriteError, ERROR_DIRECTORY);
  }
  if (!::FlushFileBuffers(handle.get())) {
    const DWORD error = ::GetLastError();
    // A file system that cannot flush a folder on its own (as some refuse a
    // folder's handle) keeps its names as it keeps its files' bytes: moves
    // into it write through.
    if (error != ERROR_INVALID_FUNCTION && error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED) {
      return IoStatus(DosError::kDiskWriteError, static_cast<int>(error));
    }
  }
  return IoStatus();
}

/// True when `path` names the very file open as `handle`: the same volume
/// and file index.
bool NamesOpenFile(const std::wstring& path, HANDLE handle) {
  HANDLE opened = INVALID_HANDLE_VALUE;
  // No access rights: the entry's information needs none, and no sharing
  // mode of another's refuses it.
  if (!OpenFile(path, 0, OPEN_EXISTING, &opened).ok()) return false;
  Handle named(opened);
  BY_HANDLE_FILE_INFORMATION ours, theirs;
  return ::GetFileInformationByHandle(handle, &ours) && ::GetFileInformationByHandle(named.get(), &theirs) &&
         ours.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber && ours.nFileIndexHigh == theirs.nFileIndexHigh &&
         ours.nFileIndexLow == theirs.nFileIndexLow;
}

class WindowsFileLock : public FileLock {
 public:
  WindowsFileLock(HANDLE handle, std::wstring path) : handle_(handle), path_(std::move(path)) {}
  // Closing the handle lets go too, but only when the system gets to it.
  ~WindowsFileLock() override {
    OVERLAPPED first_byte{};
    ::UnlockFileEx(handle_.get(), 0, 1, 0, &first_byte);
  }

  bool StillHeld() override { return NamesOpenFile(path_, handle_.get()); }

 private:
  Handle handle_;
  std::wstring path_;
};

/// A copy written under the aside name and moved over the file. The aside
/// file is deleted on every way out before the move, an interruption's too.
class WindowsReplacementFile : public ReplacementFile {
 public:
  WindowsReplacementFile(HANDLE handle, std::wstring aside, std::wstring target)
      : handle_(handle), aside_(std::move(aside)), target_(std::move(target)) {}
  ~WindowsReplacementFile() override {
    if (!aside_left_) return;
    if (handle_.is_open()) std::ignore = handle_.Close();
    ::DeleteFileW(aside_.c_str());
  }

  IoStatus Write(std::string_view bytes) override { return WriteHandle(handle_.get(), bytes); }

  IoStatus Commit() override {
    if (!handle_.is_open()) return DosError::kFileNotOpen;
    CheckInterrupted();
    IoStatus flushed = ::FlushFileBuffers(handle_.get()) ? IoStatus() : LastError(DosError::kDiskWriteError);
    IoStatus closed = handle_.Close();
    if (!flushed.ok()) return flushed;
    if (!closed.ok()) return closed;
    if (!::MoveFileExW(aside_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastError(DosError::kAccessDenied);
    }
    aside_left_ = false;
    return FlushFolderAt(FolderOf(target_));
  }

 private:
  Handle handle_;
  std::wstring aside_;
  std::wstring target_;
  bool aside_left_ = true;
};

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

WindowsFileSystem::WindowsFileSystem(EnvironmentLookup environment) : environment_(std::move(environment)) {}

// Decided from the entry's attributes, without opening it: an open breaks
// the oplocks of a share and shows up in every folder watcher.
bool WindowsFileSystem::DoFileExists(std::string_view path) {
  CheckInterrupted();
  std::wstring wide = WidePath(path, environment_);
  if (wide.empty() || NamesDevice(wide)) return false;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !IsFolder(attributes) && !IsReadOnly(attributes) &&
         (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

bool WindowsFileSystem::DoDirectoryExists(std::string_view path) {
  CheckInterrupted();
  if (path.empty()) return true;
  DWORD attributes = Attributes(WidePath(path, environment_));
  return attributes != INVALID_FILE_ATTRIBUTES && IsFolder(attributes);
}

EntryLookup WindowsFileSystem::DoLookupEntry(std::string_view path) {
  CheckInterrupted();
  if (path.empty()) return EntryLookup::kOtherFailure;
  std::wstring wide = WidePath(path, environment_);
  if (Attributes(wide) != INVALID_FILE_ATTRIBUTES) return EntryLookup::kFound;
  // The system tells a missing entry in an existing folder (2) from a
  // missing folder (3) itself.
  return LookupError(wide) == ERROR_FILE_NOT_FOUND ? EntryLookup::kFileNotFound : EntryLookup::kOtherFailure;
}

IoStatus WindowsFileSystem::DoOpenRead(std::string_view path, std::unique_ptr<InputFile>* file) {
  CheckInterrupted();
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IoStatus error = OpenFile(WidePath(path, environment_), GENERIC_READ, OPEN_EXISTING, &handle); !error.ok()) {
    return error;
  }
  *file = std::make_unique<WindowsInputFile>(handle);
  return IoStatus();
}

IoStatus WindowsFileSystem::DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) {
  CheckInterrupted();
  HANDLE handle = INVALID_HANDLE_VALUE;
  // CREATE_NEW fails on any existing entry, in any letter case. Appending
  // only: another process that opens the same file (a second run's log)
  // adds its lines after ours instead of over them.
  if (IoStatus error = OpenFile(WidePath(path, environment_), kSharedAppend, CREATE_NEW, &handle); !error.ok()) {
    return error;
  }
  *file = std::make_unique<WindowsOutputFile>(handle);
  return IoStatus();
}

IoStatus WindowsFileSystem::DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) {
  CheckInterrupted();
  HANDLE handle = INVALID_HANDLE_VALUE;
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end.
  if (IoStatus error = OpenFile(WidePath(path, environment_), kSharedAppend, OPEN_EXISTING, &handle); !error.ok()) {
    return error;
  }
  *file = std::make_unique<WindowsOutputFile>(handle);
  return IoStatus();
}

IoStatus WindowsFileSystem::DoCreateAside(std::string_view folder, std::unique_ptr<AsideFile>* file) {
  CheckInterrupted();
  std::wstring wide = WidePath(folder, environment_);
  if (wide.empty() && !folder.empty()) return DosError::kPathNotFound;
  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Others may read it (virus scanners look at every new file), but not
  // write, move or delete it.
  if (IoStatus status =
          CreateUniquelyNamed(wide, GENERIC_WRITE, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL, &temporary, &handle);
      !status.ok()) {
    return status;
  }
  *file = std::make_unique<WindowsAsideFile>(handle, std::move(temporary), environment_);
  return IoStatus();
}

IoStatus WindowsFileSystem::DoCreateScratch(std::unique_ptr<ScratchFile>* file) {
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

IoStatus WindowsFileSystem::DoListFolder(std::string_view folder, std::vector<std::string>* names) {
  CheckInterrupted();
  std::wstring wide = WidePath(folder, environment_);
  if (wide.empty() && !folder.empty()) return DosError::kPathNotFound;
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileExW(JoinWide(wide, L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                   nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return LastError(DosError::kPathNotFound);
  const ScopeExit close([find] { ::FindClose(find); });
  do {
    // A folder of many thousand messages takes a while.
    CheckInterrupted();
    std::wstring_view name(entry.cFileName);
    if (name != L"." && name != L"..") names->push_back(Cp866FromWide(name));
  } while (::FindNextFileW(find, &entry));
  DWORD error = ::GetLastError();
  if (error != ERROR_NO_MORE_FILES) return WindowsStatus(error, DosError::kPathNotFound);
  return IoStatus();
}

IoStatus WindowsFileSystem::DoFlushFolder(std::string_view folder) {
  std::wstring wide = WidePath(folder, environment_);
  if (wide.empty() && !folder.empty()) return DosError::kDiskWriteError;
  return FlushFolderAt(wide);
}

IoStatus WindowsFileSystem::DoStampOf(std::string_view path, FileStamp* stamp) {
  CheckInterrupted();
  std::wstring wide = WidePath(path, environment_);
  if (wide.empty()) return DosError::kPathNotFound;
  if (NamesDevice(wide)) return DosError::kAccessDenied;
  WIN32_FILE_ATTRIBUTE_DATA entry;
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &entry)) {
    return WindowsStatus(LookupError(wide), DosError::kAccessDenied);
  }
  if (IsFolder(entry.dwFileAttributes) || (entry.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    return DosError::kAccessDenied;
  }
  stamp->size = (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
  // 100 ns steps since 1601-01-01.
  constexpr std::int64_t kStepsTo1970 = 116'444'736'000'000'000;
  const std::uint64_t steps =
      (static_cast<std::uint64_t>(entry.ftLastWriteTime.dwHighDateTime) << 32) | entry.ftLastWriteTime.dwLowDateTime;
  stamp->modified = (static_cast<std::int64_t>(steps) - kStepsTo1970) * 100;
  SYSTEMTIME utc, local;
  if (!::FileTimeToSystemTime(&entry.ftLastWriteTime, &utc) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return LastError(DosError::kAccessDenied);
  }
  stamp->modified_local = DateTimeOf(local);
  return IoStatus();
}

IoStatus WindowsFileSystem::DoLockFile(std::string_view path, std::chrono::milliseconds wait,
                                       std::unique_ptr<FileLock>* lock, bool* held) {
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait.count());
  bool retaken_late = false;
  for (;;) {
    CheckInterrupted();
    std::wstring wide = WidePath(path, environment_);
    HANDLE opened = INVALID_HANDLE_VALUE;
    // Reading is all a lock needs: a read-only lock file will do.
    if (IoStatus status = OpenFile(wide, GENERIC_READ, OPEN_ALWAYS, &opened); !status.ok()) return status;
    Handle handle(opened);
    for (;;) {
      OVERLAPPED first_byte{};
      if (::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first_byte)) break;
      const DWORD error = ::GetLastError();
      if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
        return WindowsStatus(error, DosError::kAccessDenied);
      }
      const ULONGLONG now = ::GetTickCount64();
      if (now >= deadline) {
        *held = true;
        return IoStatus();
      }
      ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(static_cast<ULONGLONG>(kLockRetry.count()), deadline - now)));
      CheckInterrupted();
    }
    if (NamesOpenFile(wide, handle.get())) {
      *lock = std::make_unique<WindowsFileLock>(handle.release(), std::move(wide));
      return IoStatus();
    }
    // Deleted or replaced while we waited: the lock keeps nobody out. The
    // file now at the path is taken instead; past the wait, once more only,
    // so that a path that keeps changing cannot hold the run.
    if (::GetTickCount64() >= deadline) {
      if (retaken_late) {
        *held = true;
        return IoStatus();
      }
      retaken_late = true;
    }
  }
}

IoStatus WindowsFileSystem::DoCreateReplacement(std::string_view path, std::string_view aside_path,
                                                std::unique_ptr<ReplacementFile>* file) {
  CheckInterrupted();
  std::wstring target = WidePath(path, environment_);
  std::wstring aside = WidePath(aside_path, environment_);
  if (target.empty() || aside.empty()) return DosError::kPathNotFound;
  // What a killed run left is ours to delete; DeleteFileW takes a link
  // itself, never what it names. Missing is fine; a missing folder shows below.
  if (!::DeleteFileW(aside.c_str())) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return WindowsStatus(error, DosError::kAccessDenied);
    }
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IoStatus status = OpenFile(aside, GENERIC_WRITE, CREATE_NEW, &handle); !status.ok()) return status;
  *file = std::make_unique<WindowsReplacementFile>(handle, std::move(aside), std::move(target));
  return IoStatus();
}

std::wstring WindowsFileSystem::WideHostPath(std::string_view path) const { return WidePath(path, environment_); }

}  // namespace wfy::platform
