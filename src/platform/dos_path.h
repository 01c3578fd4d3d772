// Separators in DOS path texts. On this host "/" is taken for "\" wherever the
// program looks for one, so that Unix-style paths work as well.
#ifndef WFY_PLATFORM_DOS_PATH_H_
#define WFY_PLATFORM_DOS_PATH_H_

#include <string_view>

#include "platform/file_system.h"
#include "platform/short_text.h"

namespace wfy::platform {

/// The bytes that count as a backslash in a path text.
inline constexpr std::string_view kPathSeparators = "\\/";

inline bool IsPathSeparator(unsigned char c) { return c == '\\' || c == '/'; }

/// True when the path text holds a separator anywhere.
inline bool HasPathSeparator(const ShortText& path) {
  return path.view().find_first_of(kPathSeparators) != std::string_view::npos;
}

/// Removes one trailing separator, if there is one.
inline void DropTrailingSeparator(ShortText& path) {
  if (!path.empty() && IsPathSeparator(path.back())) path.PopBack();
}

/// True when `path` names a folder that can be entered; one trailing
/// separator is ignored, so the empty text and a lone "\" are true.
inline bool DirectoryExists(FileSystem& fs, ShortText path) {
  DropTrailingSeparator(path);
  return fs.DirectoryExists(path);
}

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_DOS_PATH_H_
