/*
 * Pushes bytes out through repeated write calls, shrinking the view by what each call took and
 * sleeping in poll while a non-blocking descriptor is full.
 */
#include "platform/posix_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interruption.h"

namespace wfy::platform {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    CheckInterrupted();
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written == 0) return ENOSPC;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A terminal or pipe left non-blocking by another program: wait for room.
      pollfd room{fd, POLLOUT, 0};
      // A signal that ends the poll is no failure: the loop goes round and CheckInterrupted runs
      // before the next write.
      if (::poll(&room, 1, -1) < 0 && errno != EINTR) return errno;
      continue;
    }
    return errno;
  }
  return 0;
}

}  // namespace wfy::platform
