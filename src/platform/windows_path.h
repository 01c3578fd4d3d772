// Path texts as the Windows host hands them to the system.
#ifndef WFY_PLATFORM_WINDOWS_PATH_H_
#define WFY_PLATFORM_WINDOWS_PATH_H_

#include <string>
#include <string_view>

namespace wfy::platform {

/// The wide path that the Windows file system opens for a path text; empty
/// when the text cannot be converted. Every Windows part that opens a path
/// text goes through it, so that they all meet the same file.
std::wstring WideHostPath(std::string_view path);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_WINDOWS_PATH_H_
