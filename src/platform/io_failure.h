// Typed results of file and console operations, and the stop for one that no
// caller tests.
#ifndef WFY_PLATFORM_IO_FAILURE_H_
#define WFY_PLATFORM_IO_FAILURE_H_

#include <string>
#include <string_view>

namespace wfy::platform {

/// DOS error numbers, the same on every host: the run's exit status after an
/// I/O failure.
enum class DosError : int {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kReadPastEnd = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
  kOutOfMemory = 203,
};

/// The number itself (the exit status and the number in the report line).
constexpr int DosErrorNumber(DosError code) { return static_cast<int>(code); }

/// Why a read failed: DOS has one number (100) for two causes, with a name
/// for each.
enum class ReadFault {
  kPastEnd,  // the file is shorter than it must be: "read past end of file"
  kDevice,   // the system could not read it (an I/O error): "disk read error"
};

/// Short English name of a DOS error ("access denied"); `fault` names 100.
std::string_view DosErrorName(DosError code, ReadFault fault = ReadFault::kPastEnd);

/// Maps an errno value of a failed system call to the DOS error.
DosError DosErrorFromErrno(int error, DosError fallback);

/// The outcome of one file operation: done, or a DOS error together with the
/// host's own error number (errno) that caused it, 0 when there is none.
/// A plain 100 is a file shorter than it must be.
class [[nodiscard]] IoStatus {
 public:
  IoStatus() = default;
  IoStatus(DosError code, int host_error = 0) : code_(code), host_error_(host_error) {}
  /// The status for a failed system call that left `error` in errno.
  static IoStatus FromErrno(int error, DosError fallback) { return IoStatus(DosErrorFromErrno(error, fallback), error); }
  /// `status` of a read that the system failed. A read writes nothing: what
  /// the mapping calls a disk write error (an I/O error, a bad sector), and
  /// any 100 it gives, is a disk read error here. Other numbers stay.
  static IoStatus WhileReading(IoStatus status);

  bool ok() const { return code_ == DosError::kNone; }
  DosError code() const { return code_; }
  int host_error() const { return host_error_; }
  /// Which 100 it is; kPastEnd for any other number.
  ReadFault read_fault() const { return read_fault_; }

  /// Compares the DOS error only.
  friend bool operator==(const IoStatus& status, DosError code) { return status.code_ == code; }

 private:
  DosError code_ = DosError::kNone;
  int host_error_ = 0;
  ReadFault read_fault_ = ReadFault::kPastEnd;
};

/// Thrown to end the run at once; only the run driver catches it.
struct IoFailure {
  IoFailure(IoStatus status, std::string_view operation_text, std::string_view path_text)
      : code(status.code()),
        host_error(status.host_error()),
        read_fault(status.read_fault()),
        operation(operation_text),
        path(path_text) {}

  DosError code;
  int host_error;         // errno behind it, 0 when none
  ReadFault read_fault;   // which 100 it is
  std::string operation;  // "reading", "creating", ...
  std::string path;       // as the program built it, DOS style
};

/// The one report line: "I/O error 5 (access denied) creating C:\X\3.msg".
std::string IoFailureLine(const IoFailure& failure);

/// Throws IoFailure when `status` is not ok.
void CheckIo(IoStatus status, std::string_view operation, std::string_view path);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_IO_FAILURE_H_
