// Writing bytes to a file descriptor until all of them are out.
#ifndef WFY_PLATFORM_POSIX_POSIX_WRITE_H_
#define WFY_PLATFORM_POSIX_POSIX_WRITE_H_

#include <string_view>

namespace wfy::platform {

/// Writes every byte to a regular file with write(2), going on after short
/// writes and signals (EINTR). Returns 0, or the errno value of the failure
/// (ENOSPC when the system accepts no more bytes). Throws Interrupted when
/// the run has been interrupted (checked before every write).
int WriteAll(int fd, std::string_view bytes);

/// WriteAll for a descriptor that may take its bytes slowly or never (a
/// terminal held by Ctrl-S, a pipe nobody reads, one left non-blocking by
/// another program): each write waits for room in ppoll, which lets the
/// signals that end a run in only while it waits, so that one arriving at
/// any moment ends the wait. Throws Interrupted like WriteAll; when checks
/// pass (the run is ending) and WaitingIsAbandoned, a write that would wait
/// gives up and returns ECANCELED.
int WriteAllWaiting(int fd, std::string_view bytes);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_POSIX_POSIX_WRITE_H_
