// The phases a run hands over to after the date check.
#ifndef WFY_RUN_PASSES_H_
#define WFY_RUN_PASSES_H_

#include "run/run_settings.h"

namespace wfy::run {

/// Fills the node's settings from the language file and the control file,
/// showing each value; stops the run when a required one is missing. The
/// control file is read once, into `run.control`, for the passes as well.
void LoadSettings(Run& run);

/// Turns the chosen day's chats of every chat log into netmail messages.
void RunChatLogPass(Run& run);

/// Posts, day by day, the chats of every day after the last one the node's
/// catch-up record names, up to yesterday, and records each day posted.
void RunCatchUp(Run& run);

/// Posts one usage notification message.
void RunUsageNotification(Run& run);

}  // namespace wfy::run

#endif  // WFY_RUN_PASSES_H_
