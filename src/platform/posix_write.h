// Writing bytes to a file descriptor until all of them are out.
#ifndef WFY_PLATFORM_POSIX_WRITE_H_
#define WFY_PLATFORM_POSIX_WRITE_H_

#include <string_view>

namespace wfy::platform {

/// Writes every byte with write(2), going on after short writes, signals
/// (EINTR) and a full non-blocking descriptor. Returns 0, or the errno value
/// of the failure (ENOSPC when the system accepts no more bytes). Throws
/// Interrupted when the run has been interrupted (checked before every write
/// and after every signal).
int WriteAll(int fd, std::string_view bytes);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_POSIX_WRITE_H_
