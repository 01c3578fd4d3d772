/*
 * Carries a failed system call from its errno to the report line. DosErrorFromErrno picks the DOS
 * number, WhileReading corrects it for reads, CheckIo turns a bad status into a thrown IoFailure,
 * and IoFailureLine puts that into words.
 */
#include "platform/io_failure.h"

#include <cerrno>

namespace wfy::platform {

std::string_view DosErrorName(DosError code, ReadFault fault) {
  switch (code) {
    case DosError::kFileNotFound: return "file not found";
    case DosError::kPathNotFound: return "path not found";
    case DosError::kTooManyOpenFiles: return "too many open files";
    case DosError::kAccessDenied: return "access denied";
    case DosError::kReadPastEnd: return fault == ReadFault::kDevice ? "disk read error" : "read past end of file";
    case DosError::kDiskWriteError: return "disk write error";
    case DosError::kFileNotOpen: return "file not open";
    case DosError::kOutOfMemory: return "out of memory";
    case DosError::kNone: break;
  }
  // Reached by kNone and by a value cast from outside the enum.
  return "error";
}

std::string IoFailureLine(const IoFailure& failure) {
  std::string line = "I/O error " + std::to_string(DosErrorNumber(failure.code)) + " (";
  line += DosErrorName(failure.code, failure.read_fault);
  line += ") " + failure.operation + " " + failure.path;
  return line;
}

IoStatus IoStatus::WhileReading(IoStatus status) {
  // EIO maps to 101 without knowing whether bytes were read or written; here it becomes 100 with
  // kDevice, while EBADF keeps its 103. The host error is left untouched.
  if (status.code_ == DosError::kDiskWriteError || status.code_ == DosError::kReadPastEnd) {
    status.code_ = DosError::kReadPastEnd;
    status.read_fault_ = ReadFault::kDevice;
  }
  return status;
}

void CheckIo(IoStatus status, std::string_view operation, std::string_view path) {
  if (!status.ok()) throw IoFailure(status, operation, path);
}

// `fallback` answers for every errno not listed, so it should suit the caller's operation: EINVAL
// with kReadPastEnd gives 100.
DosError DosErrorFromErrno(int error, DosError fallback) {
  switch (error) {
    case ENOENT: return DosError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE: return DosError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY: return DosError::kAccessDenied;
    case ENOSPC:
#ifdef EDQUOT  // not in the Windows C runtime
    case EDQUOT:
#endif
    case EFBIG:
    case EPIPE:
    case EIO: return DosError::kDiskWriteError;
    case ENOMEM: return DosError::kOutOfMemory;
    case EBADF: return DosError::kFileNotOpen;
    default: return fallback;
  }
}

}  // namespace wfy::platform
