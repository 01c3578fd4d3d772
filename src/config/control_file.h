// The reader of the mailer's main control file.
#ifndef WFY_CONFIG_CONTROL_FILE_H_
#define WFY_CONFIG_CONTROL_FILE_H_

#include <cstdint>

#include "platform/file_system.h"
#include "platform/short_text.h"

namespace wfy::config {

/// The value of the `occurrence`-th line (1-based) that starts with `keyword`
/// (any letter case) and a blank, once blank runs and bracketed groups at the
/// line start are gone: the rest of the line up to the first ";", trimmed.
/// Empty when the file has fewer such lines or that line's value is empty.
/// The file is opened and scanned anew on every call; a failure to open, read
/// or close it throws platform::IoFailure.
ShortText ReadControlValue(platform::FileSystem& fs, const ShortText& control_path,
                           const ShortText& keyword, std::uint8_t occurrence);

}  // namespace wfy::config

#endif  // WFY_CONFIG_CONTROL_FILE_H_
