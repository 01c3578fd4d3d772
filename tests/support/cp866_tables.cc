/*
 * Tries three names for the code page with iconv, as implementations differ in those they know;
 * the first that opens settles it and is closed again.
 */
#include "support/cp866_tables.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <initializer_list>
#endif

namespace wfy::support {

bool SystemHasCp866Tables() {
#ifdef _WIN32
  return ::IsValidCodePage(866) != 0;
#else
  for (const char* name : {"CP866", "IBM866", "866"}) {
    iconv_t converter = ::iconv_open("UTF-8", name);
    if (converter == reinterpret_cast<iconv_t>(-1)) continue;
    ::iconv_close(converter);
    return true;
  }
  return false;
#endif
}

}  // namespace wfy::support
