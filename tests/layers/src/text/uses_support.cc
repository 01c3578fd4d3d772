// Program code that includes the test support.
#include "support/fake_host.h"
