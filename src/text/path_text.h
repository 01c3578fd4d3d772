// Separators in DOS path texts. "/" is taken for "\" wherever the program
// looks for one, so that Unix-style paths work as well.
#ifndef WFY_TEXT_PATH_TEXT_H_
#define WFY_TEXT_PATH_TEXT_H_

#include <string_view>

#include "text/short_text.h"

namespace wfy::text {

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

}  // namespace wfy::text

#endif  // WFY_TEXT_PATH_TEXT_H_
