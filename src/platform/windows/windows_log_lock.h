// How the runs that share one log take turns on Windows.
#ifndef WFY_PLATFORM_WINDOWS_WINDOWS_LOG_LOCK_H_
#define WFY_PLATFORM_WINDOWS_WINDOWS_LOG_LOCK_H_

#include <windows.h>

namespace wfy::platform {

/// Takes, without waiting, the lock that a writer of a shared log holds while
/// it writes: one byte far past any end of file, so that no byte of the file
/// is locked (readers are never refused) and no append ever reaches it.
/// False, with the system's error (ERROR_LOCK_VIOLATION when another holds
/// it), when not taken.
bool TryLockLogTurn(HANDLE file);

/// Gives the lock back.
void UnlockLogTurn(HANDLE file);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_WINDOWS_WINDOWS_LOG_LOCK_H_
