// The stop for a file or console operation that no caller tests.
#ifndef WFY_PLATFORM_IO_FAILURE_H_
#define WFY_PLATFORM_IO_FAILURE_H_

#include <string>
#include <string_view>

namespace wfy::platform {

/// DOS-style error numbers: the run's exit status after an I/O failure.
enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosReadPastEnd = 100,
  kDosDiskWriteError = 101,
  kDosFileNotOpen = 103,
  kDosOutOfMemory = 203,
};

/// Thrown to end the run at once; only the run driver catches it.
struct IoFailure {
  int code;
  std::string operation;  // "reading", "creating", ...
  std::string path;       // as the program built it, DOS style
};

/// Short English name of a DOS error number ("access denied").
std::string_view DosErrorName(int code);

/// The one report line: "I/O error 5 (access denied) creating C:\X\3.msg".
std::string IoFailureLine(const IoFailure& failure);

/// Throws IoFailure when `code` is not kDosOk.
void CheckIo(int code, std::string_view operation, std::string_view path);

/// Maps an errno value of a failed system call to the DOS number.
int DosErrorFromErrno(int error, int fallback);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_IO_FAILURE_H_
