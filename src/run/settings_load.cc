// The settings load: language file markers and the control file's node settings.
#include "run/settings_load.h"

#include "config/control_file.h"
#include "config/language_table.h"
#include "platform/file_system.h"
#include "text/path_text.h"
#include "text/number_text.h"

namespace wfy::run {
namespace {

constexpr std::uint16_t kPartnerMarkerText = 120;
constexpr std::uint16_t kIgnoreSuffixText = 126;

// Every keyword of the control file that a run asks about, in any mode.
constexpr std::string_view kControlKeywords[] = {"SysOp",          "Mail_In",  "Address", "AKA",   "Chat_Log",
                                                 "AddressAliases", "BBSname",  "Phone",   "Mail_Out"};

// Everything up to and including the last "\" or ":".
ShortText DirectoryPart(const ShortText& path) {
  std::size_t cut = path.view().find_last_of(std::string(text::kPathSeparators) + ":");
  if (cut == std::string_view::npos) return ShortText();
  return path.Sub(0, cut + 1);
}

ShortText ShowLanguageText(Run& run, std::uint16_t number) {
  ShortText text = config::LanguageString(run.language, number);
  run.report.WriteLineScreen("  Str#" + text::IntText(number) + "='" + text + "'");
  return text;
}

}  // namespace

void LoadSettings(Run& run) {
  RunSettings& s = run.settings;
  report::Reporter& report = run.report;
  platform::FileSystem& fs = run.host.fs;

  s.ControlPath = run.args[0];
  s.ControlDir = DirectoryPart(s.ControlPath);
  s.LanguagePath = s.ControlDir + "t-mail.lng";

  report.WriteScreen("Searching for " + s.LanguagePath + "... ");
  if (!fs.FileExists(s.LanguagePath)) report.FatalStop("Cannot find t-mail language file!");
  report.WriteLineScreen("OK!");
  report.WriteLineScreen("Reading " + s.LanguagePath + ":");
  // An empty table is no stop: the markers are then empty.
  config::LoadLanguageFile(run.language, fs, s.LanguagePath);
  report.SetTextColor(report::kDarkGray);
  s.PartnerMarker = ShowLanguageText(run, kPartnerMarkerText);
  s.IgnoreSuffix = ShowLanguageText(run, kIgnoreSuffixText);

  report.SetTextColor(report::kLightBlue);
  report.WriteScreen("Searching for " + s.ControlPath + "... ");
  if (!fs.FileExists(s.ControlPath)) report.FatalStop("Cannot find t-mail control file!");
  report.WriteLineScreen("OK!");
  report.WriteLineScreen("Reading " + s.ControlPath + ":");

  // Read once, before the first value is shown (a failure to read it stops
  // the run here); every value below and in the passes comes from memory.
  config::ReadControlFile(run.control, fs, s.ControlPath, kControlKeywords);
  // Each value is shown before it is checked, so a stop shows the bad line.
  s.SysOpName = config::ControlValue(run.control, "SysOp", 1);
  report.SetTextColor(report::kDarkGray);
  report.WriteLineScreen("  SysOp name: " + s.SysOpName);
  if (s.SysOpName.empty()) report.FatalMissingKey("SysOp");

  s.InboundDir = config::ControlValue(run.control, "Mail_In", 1);
  report.WriteLineScreen("  Inbound netmail: " + s.InboundDir);
  if (s.InboundDir.empty() || !platform::DirectoryExists(fs, s.InboundDir)) report.FatalMissingKey("Mail_In");

  config::AddressTable& addresses = s.Addresses;
  addresses.slots[0] = config::ControlValue(run.control, "Address", 1);
  report.WriteLineScreen("  Address: " + addresses.slots[0]);
  if (addresses.slots[0].empty()) report.FatalMissingKey("Address");

  addresses.count = 1;
  for (int slot = 2; slot <= config::AddressTable::kSlots; ++slot) {
    ShortText value = config::ControlValue(run.control, "AKA", static_cast<std::uint8_t>(slot - 1));
    addresses.slots[static_cast<std::size_t>(slot - 1)] = value;
    if (value.empty()) break;
    ++addresses.count;
    report.WriteLineScreen("  AKA: " + value);
  }
}

}  // namespace wfy::run
