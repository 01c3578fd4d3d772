// The usage notification message.
#ifndef WFY_RUN_USAGE_NOTIFICATION_H_
#define WFY_RUN_USAGE_NOTIFICATION_H_

#include <cstdint>

#include "run/run_settings.h"

namespace wfy::run {

/// Writes the usage notification from `own_address` to the robot at
/// `recipient_address` into `folder`. Returns 0 when written, 1 when the
/// folder yields no message number (nothing written).
std::uint8_t PostUsageNotification(Run& run, const ShortText& sysop_name, const ShortText& own_address,
                                   const ShortText& recipient_address, const ShortText& bbs_name,
                                   const ShortText& phone, const ShortText& probe_address, const ShortText& folder,
                                   const ShortText& date_text, const ShortText& time_text);

}  // namespace wfy::run

#endif  // WFY_RUN_USAGE_NOTIFICATION_H_
