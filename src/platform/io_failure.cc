#include "platform/io_failure.h"

#include <cerrno>

namespace wfy::platform {

std::string_view DosErrorName(int code) {
  switch (code) {
    case kDosFileNotFound: return "file not found";
    case kDosPathNotFound: return "path not found";
    case kDosTooManyOpenFiles: return "too many open files";
    case kDosAccessDenied: return "access denied";
    case kDosReadPastEnd: return "read past end of file";
    case kDosDiskWriteError: return "disk write error";
    case kDosFileNotOpen: return "file not open";
    case kDosOutOfMemory: return "out of memory";
    default: return "error";
  }
}

std::string IoFailureLine(const IoFailure& failure) {
  std::string line = "I/O error " + std::to_string(failure.code) + " (";
  line += DosErrorName(failure.code);
  line += ") " + failure.operation + " " + failure.path;
  return line;
}

void CheckIo(int code, std::string_view operation, std::string_view path) {
  if (code != kDosOk) throw IoFailure{code, std::string(operation), std::string(path)};
}

int DosErrorFromErrno(int error, int fallback) {
  switch (error) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY: return kDosAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO: return kDosDiskWriteError;
    case ENOMEM: return kDosOutOfMemory;
    case EBADF: return kDosFileNotOpen;
    default: return fallback;
  }
}

}  // namespace wfy::platform
