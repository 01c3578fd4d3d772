/*
 * Fills a new settings record from the build's recipient table and name, leaving out any address
 * past the twentieth slot.
 */
#include "run/run_settings.h"

#include "build_settings.h"

namespace wfy::run {

RunSettings InitialRunSettings() {
  RunSettings settings;
  for (const char* address : build::kRecipientTable) {
    if (settings.RecipientCount == RunSettings::kRecipientSlots) break;
    settings.RecipientTable[settings.RecipientCount++] = address;
  }
  settings.RecipientName = build::kRecipientName;
  return settings;
}

}  // namespace wfy::run
