// Turning a DOS path text into a path on the host.
#ifndef WFY_PLATFORM_PATH_MAPPING_H_
#define WFY_PLATFORM_PATH_MAPPING_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wfy::platform {

/// Looks up one environment variable by name; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// Maps a DOS path text to a host path: every "\" becomes "/", and a leading
/// drive ("C:") is replaced by the folder named in WFY_DRIVE_C (the letter in
/// upper case); a drive-relative path ("C:CHAT.LOG") starts at that folder.
/// Letter case is left as written. Empty when the drive has no folder (the
/// variable is missing or empty): such a path cannot exist.
std::optional<std::string> MapDosPath(std::string_view dos_path, const EnvironmentLookup& environment);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_PATH_MAPPING_H_
