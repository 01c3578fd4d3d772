// The reader of the mailer's main control file.
#ifndef WFY_CONFIG_CONTROL_FILE_H_
#define WFY_CONFIG_CONTROL_FILE_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "text/short_text.h"

namespace wfy::config {

/// What a run knows of the control file after reading it once: for each
/// keyword it asks about (in capitals), the values of its lines in file
/// order, at most 255 of them (occurrences are counted in 8 bits).
struct ControlValues {
  std::vector<std::pair<ShortText, std::vector<ShortText>>> keywords;
};

/// Reads the control file at `path` through once and keeps the values of the
/// lines of `keywords` (any letter case). A keyword line is a line that
/// starts with the keyword and a blank, once tabs are blanks and blank runs
/// and bracketed groups at the line start are gone; its value is the rest of
/// the line up to the first ";", trimmed (a keyword with a blank in it
/// matches no line). A failure to open, read or close the file throws
/// platform::IoFailure naming `path`.
void ReadControlFile(ControlValues& values, platform::FileSystem& fs, const ShortText& path,
                     std::span<const std::string_view> keywords);

/// The value of the `occurrence`-th (1-based) line of `keyword` (any letter
/// case); empty when the file has fewer such lines or that line's value is
/// empty. Asking for a keyword that was not read is a fault of the program
/// (std::logic_error).
ShortText ControlValue(const ControlValues& values, std::string_view keyword, std::uint8_t occurrence);

}  // namespace wfy::config

#endif  // WFY_CONFIG_CONTROL_FILE_H_
