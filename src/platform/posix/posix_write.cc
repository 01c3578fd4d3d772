#include "platform/posix/posix_write.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/interruption.h"
#include "platform/posix/posix_signals.h"

namespace wfy::platform {
namespace {

// At most what one free pipe buffer takes, so that a write after ppoll
// reported room does not wait for more.
constexpr std::size_t kWaitingChunk = 4096;

/// Blocks the given signals while alive.
class SignalsBlocked {
 public:
  explicit SignalsBlocked(const sigset_t& signals) { ::pthread_sigmask(SIG_BLOCK, &signals, &before_); }
  ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;
  /// The mask from before, with the signals let in.
  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

/// Waits until `fd` takes bytes: 0, or the errno value of the failure;
/// ECANCELED when the wait was given up.
int WaitForRoom(int fd) {
  static const sigset_t kEnding = InterruptionSignalSet();
  for (;;) {
    // Blocked from the check to the wait, so that a signal arriving in
    // between is let in by ppoll itself and ends the wait.
    SignalsBlocked blocked(kEnding);
    CheckInterrupted();
    timespec no_wait{};
    pollfd room{fd, POLLOUT, 0};
    int ready = ::ppoll(&room, 1, WaitingIsAbandoned() ? &no_wait : nullptr, &blocked.before());
    if (ready > 0) return 0;  // room, or an error that the write reports
    if (ready == 0) return ECANCELED;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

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
      // Not a regular file after all, and left non-blocking: wait for room.
      if (int error = WaitForRoom(fd); error != 0) return error;
      continue;
    }
    return errno;
  }
  return 0;
}

int WriteAllWaiting(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    if (int error = WaitForRoom(fd); error != 0) return error;
    ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), kWaitingChunk));
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written == 0) return ENOSPC;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    return errno;
  }
  return 0;
}

}  // namespace wfy::platform
