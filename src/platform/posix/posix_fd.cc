/*
 * Closes an owned descriptor and reports the outcome.
 */
#include "platform/posix/posix_fd.h"

#include <unistd.h>

#include <cerrno>

namespace wfy::platform {

IoStatus Fd::Close() {
  if (fd_ < 0) return DosError::kFileNotOpen;
  // Given up first, so the destructor cannot close it again.
  int fd = release();
  if (::close(fd) != 0 && errno != EINTR) return IoStatus::FromErrno(errno, DosError::kDiskWriteError);
  return IoStatus();
}

}  // namespace wfy::platform
