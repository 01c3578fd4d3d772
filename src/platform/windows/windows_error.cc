/*
 * Turns a failed Windows call into an IoStatus: the switch picks the DOS number, and the raw code
 * travels beside it, so codes folded together can still be told apart.
 */
#include "platform/windows/windows_error.h"

#include <windows.h>

#include "platform/io_failure.h"

namespace wfy::platform {

DosError DosErrorFromWindowsError(unsigned long error, DosError fallback) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return DosError::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_CANT_RESOLVE_FILENAME: return DosError::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return DosError::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    // A name collision on an exclusive create also ends here; a caller that must recognise one
    // checks the raw code first, as CreateUniquelyNamed does.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_PRIVILEGE_NOT_HELD: return DosError::kAccessDenied;
    case ERROR_HANDLE_EOF: return DosError::kReadPastEnd;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_WRITE_FAULT:
    // The code alone does not tell the direction of the transfer, so ReadHandle passes its status
    // through IoStatus::WhileReading.
    case ERROR_READ_FAULT:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_FILE_TOO_LARGE: return DosError::kDiskWriteError;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return DosError::kOutOfMemory;
    case ERROR_INVALID_HANDLE: return DosError::kFileNotOpen;
    default: return fallback;
  }
}

IoStatus WindowsStatus(unsigned long error, DosError fallback) {
  return IoStatus(DosErrorFromWindowsError(error, fallback), static_cast<int>(error));
}

// Call it before any other system call, cleanup included, which may overwrite the thread's error.
IoStatus LastError(DosError fallback) { return WindowsStatus(::GetLastError(), fallback); }

}  // namespace wfy::platform
