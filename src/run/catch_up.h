// The catch-up record of a node: the last day whose chats are all posted.
#ifndef WFY_RUN_CATCH_UP_H_
#define WFY_RUN_CATCH_UP_H_

#include <optional>
#include <string>
#include <string_view>

#include "clock/calendar.h"

namespace wfy::run {

/// A "new" run posts no more days than this: a dd/mm pass posts the chats of
/// that date whatever their year, so no date may come twice in one run.
inline constexpr int kMostDaysPerRun = 365;
/// How long a run waits for another run on the same node to finish.
inline constexpr int kLockWaitSeconds = 30;

/// The record's file name for a node (its control file's resolved path):
/// "node-" and 16 hexadecimal digits of a hash of the path, ".record".
std::string RecordName(std::string_view node);
/// The lock file beside it: the same name ending in ".lock".
std::string LockName(std::string_view node);

/// The record's text: a few comment lines, the node's path and the day.
std::string RecordText(std::string_view node, dates::Day last_posted);
/// The day a record's text holds; nothing when the text is damaged or names
/// another node.
std::optional<dates::Day> ReadRecordText(std::string_view text, std::string_view node);

}  // namespace wfy::run

#endif  // WFY_RUN_CATCH_UP_H_
