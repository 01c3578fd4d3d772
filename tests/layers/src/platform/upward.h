// Includes the console, a room above the platform.
#include "console/console.h"
