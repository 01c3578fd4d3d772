// Windows error codes in DOS terms.
#ifndef WFY_PLATFORM_WINDOWS_WINDOWS_ERROR_H_
#define WFY_PLATFORM_WINDOWS_WINDOWS_ERROR_H_

#include "platform/io_failure.h"

namespace wfy::platform {

/// Maps a Windows error code (GetLastError) of a failed call to the DOS
/// number. The low codes are DOS's own numbers and pass straight through;
/// later codes fold into the DOS number that meant the same; `fallback` for
/// anything else.
DosError DosErrorFromWindowsError(unsigned long error, DosError fallback);

/// The status of a failed call with Windows error code `error`, which it
/// keeps for the report line.
IoStatus WindowsStatus(unsigned long error, DosError fallback);

/// The status of the call that just failed (GetLastError), `fallback` where
/// no DOS number fits; the Windows code is kept for the report line.
IoStatus LastError(DosError fallback);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_WINDOWS_WINDOWS_ERROR_H_
