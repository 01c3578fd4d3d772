// The run-wide settings record and what a run works with.
#ifndef WFY_RUN_RUN_SETTINGS_H_
#define WFY_RUN_RUN_SETTINGS_H_

#include <array>
#include <cstdint>
#include <vector>

#include "config/control_file.h"
#include "config/language_table.h"
#include "config/node_address.h"
#include "netmail/message_number.h"
#include "platform/clock.h"
#include "console/console.h"
#include "platform/file_system.h"
#include "text/short_text.h"
#include "report/reporter.h"

namespace wfy::run {

/// One record for the whole run; it starts empty. Field names follow the
/// design's names. The open log itself (LogFile) is held by the Reporter.
struct RunSettings {
  static constexpr int kRecipientSlots = 20;

  ShortText LogPath;
  ShortText DateText;
  ShortText ControlPath;
  ShortText ControlDir;
  ShortText LanguagePath;
  ShortText PartnerMarker;
  ShortText IgnoreSuffix;
  ShortText SysOpName;
  ShortText InboundDir;
  config::AddressTable Addresses;  // Addresses.count is the AddressCount
  ShortText AliasPath;
  ShortText ChatLogPath;
  std::uint8_t ChatLogIndex = 0;
  ShortText BbsName;
  ShortText Phone;
  ShortText OutboundDir;
  std::array<ShortText, kRecipientSlots> RecipientTable;
  std::uint8_t RecipientCount = 0;
  ShortText RecipientName;
  /// The clock reading of the date check: a catch-up run's today.
  platform::DateTime Now;
};

/// The host services a run uses.
struct Host {
  platform::FileSystem& fs;
  console::Console& console;
  platform::Clock& clock;
};

/// Everything one run works with: the host, the reports, the settings, the
/// language texts, the control file's values and the command-line words
/// (without the program's name).
struct Run {
  Run(Host host_services, std::vector<ShortText> arguments)
      : host(host_services), report(host.console, host.clock), args(std::move(arguments)) {}
  Host host;
  report::Reporter report;
  RunSettings settings;
  config::LanguageTable language;
  /// The control file, read once by the settings load.
  config::ControlValues control;
  std::vector<ShortText> args;
  /// The message numbers in use in the folders the run posts to.
  netmail::MessageNumbers numbers;
};

/// RunSettings as a run starts: empty, with the build's recipient table.
RunSettings InitialRunSettings();

}  // namespace wfy::run

#endif  // WFY_RUN_RUN_SETTINGS_H_
