#include <windows.h>

#include "platform/process_setup.h"

namespace wfy::platform {

// Windows gives no handle a number that a later open could take, and a
// write to a pipe whose reader is gone fails with an error instead of a
// signal; standard handles that are missing are left as they are. What is
// left is the system's own message box for a drive that is not ready (a
// floppy drive with no disk): a batch run must get an ordinary error.
void PrepareProcess() { ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

}  // namespace wfy::platform
