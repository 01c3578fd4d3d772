// The usage notification pass: one netmail telling the robot this node uses us.
#include "run/usage_notification.h"

#include "clock/date_text.h"
#include "config/control_file.h"
#include "config/node_address.h"
#include "netmail/netmail_writer.h"
#include "report/product.h"
#include "run/passes.h"

namespace wfy::run {
namespace {

constexpr std::uint16_t kPrivateLocal = 257;
constexpr int kFirstProbeZone = 2;
constexpr int kLastProbeZone = 7;

// The three body lines in code page 866.
constexpr const char* kBodyLine1 =
    "> \x8F\xAE\xA6\xA0\xAB\xE3\xA9\xE1\xE2\xA0, \xAD\xA5 \xE3\xA4\xA0\xAB\xEF\xA9\xE2\xA5 \xED\xE2\xAE "
    "\xE1\xAE\xAE\xA1\xE9\xA5\xAD\xA8\xA5! \x8E\xAD\xAE \xA8\xA4\xA5\xAD\xE2\xA8\xE4\xA8\xE6\xA8\xE0\xE3"
    "\xA5\xE2, \xE7\xE2\xAE \xA2\xEB \xEF\xA2\xAB\xEF\xA5\xE2\xA5\xE1\xEC";
constexpr const char* kBodyLine2 =
    "> \xAF\xAE\xAB\xEC\xA7\xAE\xA2\xA0\xE2\xA5\xAB\xA5\xAC Wordferry. \x8A\xA0\xAA \xE2\xAE\xAB\xEC\xAA"
    "\xAE \xE0\xAE\xA1\xAE\xE2 \xAF\xAE\xAB\xE3\xE7\xA8\xE2 \xED\xE2\xAE \xAF\xA8\xE1\xEC\xAC\xAE, "
    "\xAE\xAD \xA2\xAD\xA5\xE1\xA5\xE2 \x82\xA0\xE1";
constexpr const char* kBodyLine3 = ">                               \xA2 \xA1\xA0\xA7\xE3 \xA4\xA0\xAD\xAD\xEB\xE5.";

}  // namespace

std::uint8_t PostUsageNotification(Run& run, const ShortText& sysop_name, const ShortText& own_address,
                                   const ShortText& recipient_address, const ShortText& bbs_name,
                                   const ShortText& phone, const ShortText& probe_address, const ShortText& folder,
                                   const ShortText& date_text, const ShortText& time_text) {
  std::unique_ptr<netmail::MessageText> message;
  std::uint8_t status = netmail::CreateNetmail(run.host.fs, run.host.clock, folder, own_address, recipient_address,
                                               kProductName, run.settings.RecipientName, "New User!", date_text,
                                               time_text, kPrivateLocal, &message);
  if (status != 0) return 1;
  for (const ShortText& line :
       {ShortText(), ShortText(), ShortText(kBodyLine1), ShortText(kBodyLine2), ShortText(kBodyLine3), ShortText(),
        ShortText(), "#" + sysop_name, "#" + probe_address, "#" + bbs_name, "#" + phone, ShortText(),
        ShortText(kTearLine)}) {
    message->WriteLine(line.view());
  }
  message->Close();
  return 0;
}

void RunUsageNotification(Run& run) {
  RunSettings& s = run.settings;
  report::Reporter& report = run.report;
  report.SetTextColor(report::kLightBlue);
  report.WriteLineBoth("Running \"Usage Notification\" Posting Mode!");
  report.WriteScreen("Searching for matching AKA... ");

  int exact = 0;
  int zone_only = 0;
  ShortText own_aka;
  for (int i = 1; i <= s.RecipientCount; ++i) {
    ShortText candidate = s.RecipientTable[i - 1];
    config::MatchLevel level = config::ChooseOwnAka(s.Addresses, candidate);
    if (level == config::kZoneNetMatch) {
      exact = i;
      own_aka = candidate;
      break;
    }
    if (level == config::kZoneMatch && zone_only == 0) {
      zone_only = i;
      own_aka = candidate;
    }
  }
  if (exact == 0 && zone_only == 0) report.FatalStop("No matching AKA found!");
  report.WriteLineScreen(exact != 0 ? "Found!" : "Found! Zone match only.");
  ShortText recipient = s.RecipientTable[(exact != 0 ? exact : zone_only) - 1];
  config::StripDomain(own_aka);
  config::StripDomain(recipient);
  report.WriteBoth("Posting MSG [" + own_aka + " -=> " + recipient + "]... ");

  s.BbsName = config::ReadControlValue(run.host.fs, s.ControlPath, "BBSname", 1);
  s.Phone = config::ReadControlValue(run.host.fs, s.ControlPath, "Phone", 1);
  s.OutboundDir = config::ReadControlValue(run.host.fs, s.ControlPath, "Mail_Out", 1);

  s.DateText = "0";
  dates::ParseDateArgument(s.DateText, run.host.clock);
  ShortText time_text = dates::TimeText(run.host.clock);

  ShortText probe_aka;
  for (int zone = kFirstProbeZone; zone <= kLastProbeZone; ++zone) {
    ShortText probe = dates::IntText(static_cast<std::uint16_t>(zone)) + ":5020/0";
    if (config::ChooseOwnAka(s.Addresses, probe) != config::kNoMatch) {
      probe_aka = probe;
      break;
    }
  }

  std::uint8_t status = PostUsageNotification(run, s.SysOpName, own_aka, recipient, s.BbsName, s.Phone, probe_aka,
                                              s.OutboundDir, s.DateText, time_text);
  if (status != 0) report.FatalStop("Error! :(");
  report.WriteLineBoth("Success!");
}

}  // namespace wfy::run
