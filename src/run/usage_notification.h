// The usage notification message.
#ifndef WFY_RUN_USAGE_NOTIFICATION_H_
#define WFY_RUN_USAGE_NOTIFICATION_H_

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "run/run_settings.h"

namespace wfy::run {

/// The addresses the pass settled for the notification.
struct NotificationAddresses {
  ShortText own;        // From: the node's own address, without its domain
  ShortText recipient;  // To: the robot's address, without its domain
  ShortText probe;      // the body's address line: domain kept, may be empty
};

/// Posts one usage notification message (the date argument "i").
void RunUsageNotification(Run& run);

/// Writes the usage notification into the run's OutboundDir, with the
/// sysop's name, the BBS name and the phone the run holds. The header's day
/// is the run's DateText; its time and year are those of `now`, the clock
/// reading that DateText was made from. Returns 0 when written, 1 when the
/// folder yields no message number (nothing written). `report`, when given,
/// is called as MessageText::PublishUnderFreeNumber calls it, once the message
/// is written.
std::uint8_t PostUsageNotification(Run& run, const NotificationAddresses& addresses, const platform::DateTime& now,
                                   const std::function<void(bool placed)>& report = {});

}  // namespace wfy::run

#endif  // WFY_RUN_USAGE_NOTIFICATION_H_
