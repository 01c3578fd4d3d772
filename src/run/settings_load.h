// The settings load: what a run takes from the language and control files.
#ifndef WFY_RUN_SETTINGS_LOAD_H_
#define WFY_RUN_SETTINGS_LOAD_H_

#include "run/run_settings.h"

namespace wfy::run {

/// Fills the node's settings from the language file and the control file,
/// showing each value; stops the run when a required one is missing. The
/// control file is read once, into `run.control`, for the passes as well.
void LoadSettings(Run& run);

}  // namespace wfy::run

#endif  // WFY_RUN_SETTINGS_LOAD_H_
