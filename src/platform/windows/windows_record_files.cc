// The catch-up records of the Windows host: plain files in the state folder,
// replaced by MoveFileExW, with LockFileEx on a lock file beside each.
#include <windows.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/interruption.h"
#include "platform/windows/windows_error.h"
#include "platform/windows/windows_handle.h"
#include "platform/windows/windows_text.h"
#include "platform/windows/windows_record_files.h"

namespace wfy::platform {

namespace {

/// An environment variable as the system keeps it, wide.
std::wstring Variable(const wchar_t* name) {
  // With no buffer the call returns the length with the terminating null, and 0 for a variable
  // that is not set.
  DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  DWORD got = ::GetEnvironmentVariableW(name, value.data(), size);
  // On success `got` leaves out the null: a value of 6 characters gives `size` 7 and `got` 6. If
  // the variable grew between the two calls, `got` is the new size needed, and the value counts as
  // empty.
  value.resize(got < size ? got : 0);
  return value;
}

/// Code page 866 bytes, characters it lacks as the system's look-alikes (the
/// texts only show in lines of the screen and the log).
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = ::WideCharToMultiByte(kCp866, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                   nullptr);
  if (size <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(kCp866, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
  return narrow;
}

/// Our file names are ASCII.
std::wstring WideName(std::string_view name) { return std::wstring(name.begin(), name.end()); }

class WindowsHeldLock : public HeldLock {
 public:
  // Takes over a handle on which the caller already holds the lock; nothing is locked here.
  explicit WindowsHeldLock(HANDLE handle) : handle_(handle) {}

 private:
  Handle handle_;  // closing it releases the lock
};

/// Opens a regular file; a folder or device is access denied.
IoStatus OpenRecordFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, HANDLE* handle) {
  HANDLE h = ::CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError(DosError::kAccessDenied);
  BY_HANDLE_FILE_INFORMATION info;
  // CreateFileW also opens devices such as NUL, so a successful open does not yet prove a regular
  // file. `*handle` is set only once all three checks pass.
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(h);
    return DosError::kAccessDenied;
  }
  *handle = h;
  return IoStatus();
}

/// The system's own path of an open file, without the "\\?\" prefix.
std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  // A result below the buffer size is the length without the null, so the path fitted. Otherwise
  // it is the size needed, and the loop asks again with a larger buffer.
  for (;;) {
    DWORD size = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) return std::wstring();
    if (size < path.size()) {
      path.resize(size);
      break;
    }
    path.resize(size + 1);
  }
  // This prefix must be tried first, as the shorter one below matches it too.
  // "\\?\UNC\server\share" from index 7 is "\server\share", and the added "\" makes it
  // "\\server\share".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

// The variables are read wide and used as they are, like the drive variables.
WindowsRecordFiles::WindowsRecordFiles(EnvironmentLookup environment) : files_(std::move(environment)) {
  // WFY_STATE_DIR wins, else "wfy" under LOCALAPPDATA. With neither set the folder stays empty,
  // which MakeFolder reports as kPathNotFound. Trailing separators are dropped below, but a root
  // such as "C:\" keeps its own.
  std::wstring folder = Variable(L"WFY_STATE_DIR");
  if (folder.empty()) {
    std::wstring local = Variable(L"LOCALAPPDATA");
    if (!local.empty()) folder = local + (IsSeparator(local.back()) ? L"" : L"\\") + L"wfy";
  }
  while (folder.size() > 3 && IsSeparator(folder.back())) folder.pop_back();
  folder_ = std::move(folder);
}

// Here the folder is a path text, so drive variables apply to it. Its initializer calls `files_`,
// which must therefore be declared before `folder_` in the class.
WindowsRecordFiles::WindowsRecordFiles(EnvironmentLookup environment, std::string folder)
    : files_(std::move(environment)), folder_(files_.WideHostPath(folder)) {
  while (folder_.size() > 3 && IsSeparator(folder_.back())) folder_.pop_back();
}

std::unique_ptr<RecordFiles> MakeHostRecordFiles(const EnvironmentLookup& environment) {
  return std::make_unique<WindowsRecordFiles>(environment);
}

std::string WindowsRecordFiles::Folder() const { return Narrow(folder_); }

// For display only: Narrow may lose characters, so the methods that open records build their paths
// from the wide `folder_` instead.
std::string WindowsRecordFiles::PathOf(std::string_view name) const {
  const std::wstring& folder = folder_;
  std::wstring path = folder + (folder.empty() || IsSeparator(folder.back()) ? L"" : L"\\") + WideName(name);
  return Narrow(path);
}

// Creates the missing levels one by one from the top; levels that already exist are passed over,
// so calling it again does no harm.
IoStatus WindowsRecordFiles::MakeFolder() {
  CheckInterrupted();
  const std::wstring& folder = folder_;
  if (folder.empty()) return DosError::kPathNotFound;
  // Past the root: "C:\" or "\\server\share\".
  std::size_t start = 0;
  // The server and share names cannot be created as folders. For "\\server\share\a" the loop stops
  // with `start` at 15, the index of "a".
  if (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1])) {
    int separators = 0;
    for (start = 2; start < folder.size() && separators < 2; ++start) {
      if (IsSeparator(folder[start])) ++separators;
    }
  }
  // Runs to `size()` inclusive, so that the last level, which has no separator after it, is made
  // too. "C:\wfy\state" gives "C:" (skipped), "C:\wfy" and then the whole path.
  for (std::size_t at = start; at <= folder.size(); ++at) {
    if (at < folder.size() && !IsSeparator(folder[at])) continue;
    std::wstring part = folder.substr(0, at);
    if (part.empty() || part.back() == L':' || IsSeparator(part.back())) continue;
    DWORD attributes = ::GetFileAttributesW(part.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DosError::kPathNotFound;
      continue;
    }
    // Another run may create the same level after the attribute check above; that is no failure.
    if (!::CreateDirectoryW(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return LastError(DosError::kAccessDenied);
    }
  }
  return IoStatus();
}

// Makes one key for a node however its path is written: the file is opened and the system asked
// for its final path, so links and short names lead to the same text. The file must exist.
IoStatus WindowsRecordFiles::ResolveNode(const ShortText& control_path, std::string* node) {
  CheckInterrupted();
  std::wstring wide = files_.WideHostPath(control_path.view());
  if (wide.empty()) return DosError::kPathNotFound;
  // Access 0 asks for no right to read the contents, and FILE_FLAG_BACKUP_SEMANTICS lets a folder
  // be opened as well.
  HANDLE opened = ::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr);
  if (opened == INVALID_HANDLE_VALUE) return LastError(DosError::kFileNotFound);
  Handle handle(opened);
  std::wstring final_path = FinalPath(handle.get());
  if (final_path.empty()) return LastError(DosError::kAccessDenied);
  // The system's names ignore letter case: so does the node's key.
  std::wstring folded = final_path;
  ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, final_path.data(), static_cast<int>(final_path.size()),
                 folded.data(), static_cast<int>(folded.size()));
  *node = Utf8FromWide(folded);
  return IoStatus();
}

// Has three outcomes: ok with `*lock` set, ok with `*held` true when another holder outlasted
// `wait`, or an error status. A caller must look at `*held` before it uses the lock.
IoStatus WindowsRecordFiles::TakeLock(std::string_view name, std::chrono::milliseconds wait,
                                   std::unique_ptr<HeldLock>* lock, bool* held) {
  *held = false;
  CheckInterrupted();
  const std::wstring path = folder_ + L"\\" + WideName(name);
  HANDLE opened = INVALID_HANDLE_VALUE;
  // OPEN_ALWAYS creates the lock file on first use. Releasing the lock only closes the handle, so
  // the file stays for the next run.
  if (IoStatus status = OpenRecordFile(path, GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_ALWAYS, &opened); !status.ok()) {
    return status;
  }
  Handle handle(opened);
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait.count());
  for (;;) {
    // Checked before each try, so an interruption ends the wait after at most one kLockRetry
    // sleep.
    CheckInterrupted();
    OVERLAPPED first_byte{};
    if (::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first_byte)) {
      *lock = std::make_unique<WindowsHeldLock>(handle.release());
      return IoStatus();
    }
    DWORD error = ::GetLastError();
    // These two mean that another handle has the byte locked; other errors would not pass by
    // waiting.
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      return WindowsStatus(error, DosError::kAccessDenied);
    }
    // Tested after the try, so a `wait` of zero still makes one attempt.
    if (::GetTickCount64() >= deadline) {
      *held = true;
      return IoStatus();
    }
    ::Sleep(static_cast<DWORD>(kLockRetry.count()));
  }
}

// Reads at most `limit` bytes. A longer file is cut there with an ok status, so only a size equal
// to `limit` hints at more.
IoStatus WindowsRecordFiles::Read(std::string_view name, std::string* bytes, std::size_t limit) {
  CheckInterrupted();
  bytes->clear();
  const std::wstring path = folder_ + L"\\" + WideName(name);
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (IoStatus status = OpenRecordFile(path, GENERIC_READ, kShareAll, OPEN_EXISTING, &opened); !status.ok()) {
    return status;
  }
  Handle handle(opened);
  char buffer[4096];
  while (bytes->size() < limit) {
    // With a `limit` of 5000 the first read asks for 4096 bytes and, if it gets them all, the
    // second for 904.
    DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - bytes->size()));
    DWORD got = 0;
    if (!::ReadFile(handle.get(), buffer, want, &got, nullptr)) return LastError(DosError::kReadPastEnd);
    if (got == 0) break;
    bytes->append(buffer, got);
  }
  return handle.Close();
}

// Writes the whole record aside, flushes and closes it, then moves it over the target. A failure
// before the move leaves the old record untouched.
IoStatus WindowsRecordFiles::Replace(std::string_view name, std::string_view bytes) {
  CheckInterrupted();
  const std::wstring target = folder_ + L"\\" + WideName(name);
  // One writer at a time holds the node's lock, so a fixed name aside will do.
  const std::wstring aside = target + L".new";
  HANDLE opened = INVALID_HANDLE_VALUE;
  // CREATE_ALWAYS empties a leftover of a run that died. Sharing nothing makes a second writer's
  // open fail instead of mixing its bytes in.
  if (IoStatus status = OpenRecordFile(aside, GENERIC_WRITE, 0, CREATE_ALWAYS, &opened); !status.ok()) return status;
  Handle handle(opened);
  // Gone on every way out before the move, an interruption's too.
  struct Aside {
    // A reference, so the guard must be declared after `handle`: it is then destroyed first, while
    // the handle still exists.
    Handle& handle;
    const std::wstring& path;
    bool moved = false;
    ~Aside() {
      if (moved) return;
      // The file was opened without delete sharing, so it has to be closed before DeleteFileW can
      // succeed. If it is closed already, the kFileNotOpen result is ignored.
      std::ignore = handle.Close();
      ::DeleteFileW(path.c_str());
    }
  } guard{handle, aside};
  while (!bytes.empty()) {
    CheckInterrupted();
    DWORD written = 0;
    // WriteFile takes a DWORD count, so larger data goes in pieces of at most 1 GiB.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(handle.get(), bytes.data(), chunk, &written, nullptr)) return LastError(DosError::kDiskWriteError);
    // Without this, a write that makes no progress would repeat forever.
    if (written == 0) return DosError::kDiskWriteError;
    bytes.remove_prefix(written);
  }
  // Flushed before the move, so that the record's name does not come to stand for data not yet
  // written out.
  if (!::FlushFileBuffers(handle.get())) return LastError(DosError::kDiskWriteError);
  // The open handle shares no delete and would block the move.
  if (IoStatus closed = handle.Close(); !closed.ok()) return closed;
  if (!::MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastError(DosError::kAccessDenied);
  }
  // From here the aside name is gone, and the guard has nothing to delete.
  guard.moved = true;
  return IoStatus();
}

}  // namespace wfy::platform
