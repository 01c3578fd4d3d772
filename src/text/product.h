// The product's name and version as its texts show them. Kept in the base
// layer: the banner, the log and every message show them.
#ifndef WFY_TEXT_PRODUCT_H_
#define WFY_TEXT_PRODUCT_H_

#include "build_settings.h"

namespace wfy::text {

inline constexpr const char* kVersionText = build::kVersion;
/// Shown in the PID kludge, the tear lines and the notification's From name.
inline constexpr const char* kProductName = "Wordferry v" WFY_BUILD_VERSION;
/// The last line of every message body.
inline constexpr const char* kTearLine = "--- Wordferry v" WFY_BUILD_VERSION;

}  // namespace wfy::text

#endif  // WFY_TEXT_PRODUCT_H_
