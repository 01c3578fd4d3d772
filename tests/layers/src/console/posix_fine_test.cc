// Includes only rooms below, its own system and, as a test, the support.
#include "platform/posix/posix_write.h"
#include "support/fake_host.h"
#include "text/short_text.h"
