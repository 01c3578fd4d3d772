// The Windows host's file system behind the DOS verbs. Windows answers most
// DOS questions itself: "\" and "/", drive letters, UNC paths and letter case
// are the system's own, and its error codes are DOS's.
#include <windows.h>

#include <string>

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

bool IsReadOnly(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// Opens a file; a folder, device, pipe or console at the path is no file
/// (access denied), so no run hangs on one or reads one for ever.
IoStatus OpenFile(const std::wstring& path, DWORD access, DWORD disposition, HANDLE* handle) {
  if (path.empty()) return DosError::kPathNotFound;
  HANDLE h = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError(DosError::kAccessDenied);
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

IoStatus CloseOwned(HANDLE& handle) {
  if (handle == INVALID_HANDLE_VALUE) return DosError::kFileNotOpen;
  BOOL closed = ::CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
  return closed ? IoStatus() : LastError(DosError::kDiskWriteError);
}

class WindowsInputFile : public InputFile {
 public:
  explicit WindowsInputFile(HANDLE handle) : handle_(handle) {}
  ~WindowsInputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (handle_ == INVALID_HANDLE_VALUE) return DosError::kFileNotOpen;
    DWORD chunk = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    DWORD read = 0;
    if (!::ReadFile(handle_, buffer, chunk, &read, nullptr)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return IoStatus();
      return LastError(DosError::kReadPastEnd);
    }
    *got = read;
    return IoStatus();
  }

  IoStatus Close() override { return CloseOwned(handle_); }

 private:
  HANDLE handle_;
};

class WindowsOutputFile : public OutputFile {
 public:
  explicit WindowsOutputFile(HANDLE handle) : handle_(handle) {}
  ~WindowsOutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  IoStatus Write(std::string_view bytes) override {
    if (handle_ == INVALID_HANDLE_VALUE) return DosError::kFileNotOpen;
    while (!bytes.empty()) {
      DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!::WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) return LastError(DosError::kDiskWriteError);
      if (written == 0) return DosError::kDiskWriteError;
      bytes.remove_prefix(written);
    }
    return IoStatus();
  }

  IoStatus Close() override { return CloseOwned(handle_); }

 private:
  HANDLE handle_;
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

// Drive folders from the environment are a POSIX host's way to give DOS
// drives; Windows has drives of its own.
RealFileSystem::RealFileSystem(EnvironmentLookup environment) : environment_(std::move(environment)) {}

bool RealFileSystem::DoFileExists(std::string_view path) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (!OpenFile(WidePath(path), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, &handle).ok()) return false;
  if (IoStatus error = CloseOwned(handle); !error.ok()) throw IoFailure(error, "closing", path);
  return true;
}

bool RealFileSystem::DoDirectoryExists(std::string_view path) {
  if (path.empty()) return true;
  DWORD attributes = Attributes(WidePath(path));
  return attributes != INVALID_FILE_ATTRIBUTES && IsFolder(attributes);
}

EntryLookup RealFileSystem::DoLookupEntry(std::string_view path) {
  if (path.empty()) return EntryLookup::kOtherFailure;
  if (Attributes(WidePath(path)) != INVALID_FILE_ATTRIBUTES) return EntryLookup::kFound;
  // The system tells a missing entry in an existing folder (2) from a
  // missing folder (3) itself.
  return ::GetLastError() == ERROR_FILE_NOT_FOUND ? EntryLookup::kFileNotFound : EntryLookup::kOtherFailure;
}

IoStatus RealFileSystem::DoOpenRead(std::string_view path, std::unique_ptr<InputFile>* file) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IoStatus error = OpenFile(WidePath(path), GENERIC_READ, OPEN_EXISTING, &handle); !error.ok()) return error;
  *file = std::make_unique<WindowsInputFile>(handle);
  return IoStatus();
}

IoStatus RealFileSystem::DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // CREATE_NEW fails on any existing entry, in any letter case.
  if (IoStatus error = OpenFile(WidePath(path), GENERIC_WRITE, CREATE_NEW, &handle); !error.ok()) return error;
  *file = std::make_unique<WindowsOutputFile>(handle);
  return IoStatus();
}

IoStatus RealFileSystem::DoCreateOrReplace(std::string_view path, std::unique_ptr<OutputFile>* file) {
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
  *file = std::make_unique<WindowsOutputFile>(handle);
  return IoStatus();
}

IoStatus RealFileSystem::DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end.
  if (IoStatus error = OpenFile(WidePath(path), FILE_APPEND_DATA | SYNCHRONIZE, OPEN_EXISTING, &handle);
      !error.ok()) {
    return error;
  }
  *file = std::make_unique<WindowsOutputFile>(handle);
  return IoStatus();
}

IoStatus RealFileSystem::DoDelete(std::string_view path) {
  std::wstring wide = WidePath(path);
  if (wide.empty()) return DosError::kPathNotFound;
  DWORD attributes = Attributes(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && (IsFolder(attributes) || IsReadOnly(attributes))) {
    return DosError::kAccessDenied;
  }
  if (!::DeleteFileW(wide.c_str())) return LastError(DosError::kAccessDenied);
  return IoStatus();
}

}  // namespace wfy::platform
