// The product's name and version as its texts show them.
#ifndef WFY_REPORT_PRODUCT_H_
#define WFY_REPORT_PRODUCT_H_

namespace wfy {

inline constexpr const char* kVersionText = "6.0";
/// Shown in the PID kludge, the tear lines and the notification's From name.
inline constexpr const char* kProductName = "Wordferry v6.0";
/// The last line of every message body.
inline constexpr const char* kTearLine = "--- Wordferry v6.0";

}  // namespace wfy

#endif  // WFY_REPORT_PRODUCT_H_
