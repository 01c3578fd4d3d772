// What the process puts right before it opens anything.
#ifndef WFY_PLATFORM_PROCESS_SETUP_H_
#define WFY_PLATFORM_PROCESS_SETUP_H_

namespace wfy::platform {

/// Makes standard input, output and error open (on /dev/null where one is
/// closed), so that no file opened later takes their place, and ignores
/// SIGPIPE, so that a write to a pipe whose reader is gone fails like any
/// other write instead of killing the run. Call first thing in main.
void PrepareProcess();

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_PROCESS_SETUP_H_
