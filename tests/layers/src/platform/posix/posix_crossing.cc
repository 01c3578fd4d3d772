// POSIX code that includes the Windows host.
#include "platform/windows/windows_text.h"
