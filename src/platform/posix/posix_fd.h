// One owner for a POSIX file descriptor.
#ifndef WFY_PLATFORM_POSIX_POSIX_FD_H_
#define WFY_PLATFORM_POSIX_POSIX_FD_H_

#include <fcntl.h>

#include <tuple>
#include <utility>

#include "platform/io_failure.h"

namespace wfy::platform {

/// Added to every open: no descriptor leaks into another program, and no
/// terminal named as a file becomes the controlling one.
inline constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;

/// Owns an open descriptor and closes it on destruction. Move-only.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      std::ignore = Close();  // replacing a descriptor has no one to report to
      fd_ = other.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { std::ignore = Close(); }  // a caller that cares closes first

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  /// Hands the descriptor over; this one holds none afterwards.
  int release() { return std::exchange(fd_, -1); }
  /// Closes the descriptor; kFileNotOpen when none is held. The descriptor is
  /// gone afterwards whatever the result (also after EINTR on Linux).
  IoStatus Close();

 private:
  int fd_ = -1;
};

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_POSIX_POSIX_FD_H_
