/*
 * Checks the folding of Windows error codes into DOS numbers, first through the bare mapping, then
 * through the status that reading code builds on it. The codes come from the system's own header,
 * so a wrong constant shows here. No file or device is touched: the failures are passed in as
 * plain numbers.
 */
#include "platform/windows/windows_error.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>

#include "platform/io_failure.h"

namespace wfy::platform {
namespace {

TEST(DosErrorFromWindowsErrorWindows, TakesTheSystemsOwnNumbers) {
  const struct {
    const char* name;
    unsigned long error;
    DosError dos;
  } kCases[] = {
      {"file not found", ERROR_FILE_NOT_FOUND, DosError::kFileNotFound},
      {"path not found", ERROR_PATH_NOT_FOUND, DosError::kPathNotFound},
      {"bad name", ERROR_INVALID_NAME, DosError::kPathNotFound},
      {"name too long", ERROR_FILENAME_EXCED_RANGE, DosError::kPathNotFound},
      {"unknown drive", ERROR_INVALID_DRIVE, DosError::kPathNotFound},
      {"too many open files", ERROR_TOO_MANY_OPEN_FILES, DosError::kTooManyOpenFiles},
      {"access denied", ERROR_ACCESS_DENIED, DosError::kAccessDenied},
      {"exclusive create of an existing file", ERROR_FILE_EXISTS, DosError::kAccessDenied},
      {"file in use", ERROR_SHARING_VIOLATION, DosError::kAccessDenied},
      {"disk full", ERROR_DISK_FULL, DosError::kDiskWriteError},
      {"device failure", ERROR_WRITE_FAULT, DosError::kDiskWriteError},
      {"out of memory", ERROR_NOT_ENOUGH_MEMORY, DosError::kOutOfMemory},
      {"bad handle", ERROR_INVALID_HANDLE, DosError::kFileNotOpen},
      {"anything else", ERROR_NOT_SUPPORTED, DosError::kReadPastEnd},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Only the last row expects the fallback, so a code dropped from the switch fails its row
    // instead of passing by chance.
    EXPECT_EQ(c.dos, DosErrorFromWindowsError(c.error, DosError::kReadPastEnd));
  }
}

// A device's failure is a disk read error while reading and a disk write
// error otherwise, as ReadFile and WriteFile report it.
TEST(DosErrorFromWindowsErrorWindows, DeviceFailureWhileReadingIsADiskReadError) {
  for (DWORD error : {DWORD{ERROR_READ_FAULT}, DWORD{ERROR_CRC}, DWORD{ERROR_GEN_FAILURE}}) {
    SCOPED_TRACE(error);
    // These codes are in the switch, so the fallback is not used: WindowsStatus gives
    // kDiskWriteError, and WhileReading turns that into kReadPastEnd.
    IoStatus read = IoStatus::WhileReading(WindowsStatus(error, DosError::kReadPastEnd));
    EXPECT_EQ(DosError::kReadPastEnd, read.code());
    // The number alone does not say that a device failed; the read_fault flag selects this
    // wording.
    EXPECT_EQ("disk read error", DosErrorName(read.code(), read.read_fault()));
    EXPECT_EQ(static_cast<int>(error), read.host_error());
    EXPECT_EQ(DosError::kDiskWriteError, WindowsStatus(error, DosError::kDiskWriteError).code());
  }
}

}  // namespace
}  // namespace wfy::platform
