/*
 * Picks the state folder from environment variables alone, the first usable one winning, without
 * looking at the disk.
 */
#include "platform/record_files.h"

namespace wfy::platform {

std::string PosixStateFolder(const EnvironmentLookup& environment) {
  // Unset becomes empty text, so unset and empty variables both pass on to the next choice.
  auto value = [&environment](const char* name) {
    const char* text = environment(name);
    return std::string(text == nullptr ? "" : text);
  };
  if (std::string folder = value("WFY_STATE_DIR"); !folder.empty()) return folder;
  // A relative XDG_STATE_HOME is invalid and to be ignored.
  if (std::string state = value("XDG_STATE_HOME"); !state.empty() && state.front() == '/') {
    // Both "/s" and "/s/" give "/s/wfy".
    return state + (state.back() == '/' ? "" : "/") + "wfy";
  }
  if (std::string home = value("HOME"); !home.empty()) {
    return home + (home.back() == '/' ? "" : "/") + ".local/state/wfy";
  }
  return std::string();
}

}  // namespace wfy::platform
