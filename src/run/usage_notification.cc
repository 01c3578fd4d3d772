// The usage notification pass: one netmail telling the robot this node uses us.
#include "run/usage_notification.h"

#include "clock/date_text.h"
#include "config/control_file.h"
#include "config/node_address.h"
#include "netmail/netmail_writer.h"
#include "text/number_text.h"
#include "text/product.h"

namespace wfy::run {
namespace {

// 257 is 256 + 1: the local and the private bit of the netmail attribute word.
constexpr std::uint16_t kPrivateLocal = 257;
// The probe goes through these zones upwards and stops at the first match, so the lower bound is
// also the preferred zone.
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

// Fills the envelope, writes the body line by line and publishes the message last. OutboundDir,
// BbsName, Phone and DateText must be set in the run's settings before the call, as
// RunUsageNotification does.
std::uint8_t PostUsageNotification(Run& run, const NotificationAddresses& addresses, const platform::DateTime& now,
                                   const std::function<void(bool placed)>& report) {
  const RunSettings& s = run.settings;
  // The day comes from DateText, the time and year from `now`. If they came from different
  // readings around New Year, a message could pair 31 December with the new year.
  netmail::Envelope envelope{.from_name = text::kProductName,
                             .from_address = addresses.own,
                             .to_name = s.RecipientName,
                             .to_address = addresses.recipient,
                             .subject = "New User!",
                             .date_text = s.DateText,
                             .time_text = clock::TimeText(now),
                             .year = now.year,
                             .attribute = kPrivateLocal};
  std::unique_ptr<netmail::MessageText> message =
      netmail::CreateNetmail(run.host.fs, run.numbers, s.OutboundDir, envelope);
  // A null message means that nothing was created, so there is nothing to undo and `report` is not
  // called.
  if (!message) return 1;
  // The "#" lines carry no labels and are told apart only by their order. An empty value must
  // therefore still write its bare "#", or the lines after it would move up.
  for (const ShortText& line :
       {ShortText(), ShortText(), ShortText(kBodyLine1), ShortText(kBodyLine2), ShortText(kBodyLine3), ShortText(),
        ShortText(), "#" + s.SysOpName, "#" + addresses.probe, "#" + s.BbsName, "#" + s.Phone, ShortText(),
        ShortText(text::kTearLine)}) {
    message->WriteLine(line.view());
  }
  // Keep this ahead of publishing: the callback writes the outcome from inside the publish call,
  // and a later reservation would miss that line.
  run.report.ReserveLogLine();
  return message->PublishUnderFreeNumber(report) ? 0 : 1;
}

// Needs the addresses and the control values that LoadSettings leaves in the run. It settles the
// address pair first, then the remaining settings, the date and the probe address, and posts last,
// so a run without a matching AKA stops before a message is begun.
void RunUsageNotification(Run& run) {
  RunSettings& s = run.settings;
  report::Reporter& report = run.report;
  report.SetTextColor(report::kLightBlue);
  report.WriteLineBoth("Running \"Usage Notification\" Posting Mode!");
  report.WriteScreen("Searching for matching AKA... ");

  // Rates each recipient by the best match among the node's own addresses; the first one with the
  // highest level wins. With 2:5020/1 and 3:32767/9 as own addresses, the recipient 2:32767/1
  // matches by zone only and 3:32767/1 by zone and net, so the second is taken.
  config::BestMatch best = config::FirstBestMatch(s.RecipientCount, [&](int i) {
    return config::ChooseOwnAka(s.Addresses, s.RecipientTable[static_cast<std::size_t>(i)]).level;
  });
  // The stop must come before the index is used, since a negative one would be cast to a huge
  // table position.
  if (best.index < 0) report.FatalStop("No matching AKA found!");
  report.WriteLineScreen(best.level == config::kZoneNetMatch ? "Found!" : "Found! Zone match only.");
  NotificationAddresses addresses;
  addresses.recipient = s.RecipientTable[static_cast<std::size_t>(best.index)];
  // The search above kept only the level, so the choice is made again to get the address itself.
  addresses.own = config::ChooseOwnAka(s.Addresses, addresses.recipient).address;
  // Only the copies in `addresses` lose their domain. The table in the settings keeps it, and so
  // the probe address chosen below can still carry one.
  config::StripDomain(addresses.own);
  config::StripDomain(addresses.recipient);
  // Kept in a variable because the outcome is later written together with the same text. The
  // callback holds it by reference, so it must outlive the posting call.
  const ShortText posting = "Posting MSG [" + addresses.own + " -=> " + addresses.recipient + "]... ";
  report.WriteBoth(posting);

  // These keywords also stand in the list that LoadSettings gives to ReadControlFile; a new one
  // asked for here has to be added there.
  s.BbsName = config::ControlValue(run.control, "BBSname", 1);
  s.Phone = config::ControlValue(run.control, "Phone", 1);
  s.OutboundDir = config::ControlValue(run.control, "Mail_Out", 1);

  // The message's date, time and year: one clock reading.
  platform::DateTime now = run.host.clock.Now();
  // "0" stands for the day of `now`; the parse replaces it in place with the date text that the
  // envelope takes.
  s.DateText = "0";
  clock::ParseDateArgument(s.DateText, now);

  // Asks for the own address closest to net 5020 in each zone, and a zone match is enough. With
  // 2:463/7 and 2:5020/3@fidonet, "2:5020/0" picks the second. With no own address in zones 2 to 7
  // the probe stays empty.
  for (int zone = kFirstProbeZone; zone <= kLastProbeZone; ++zone) {
    ShortText probe_text = text::IntText(static_cast<std::uint16_t>(zone)) + ":5020/0";
    config::AkaChoice probe = config::ChooseOwnAka(s.Addresses, probe_text);
    if (probe.level != config::kNoMatch) {
      addresses.probe = probe.address;
      break;
    }
  }

  // Reported as soon as it is in place, before anything may end the run.
  std::uint8_t status = PostUsageNotification(run, addresses, now, [&report, &posting](bool placed) {
    // A failed placement is left to the status check below, so the posting line gets one outcome
    // only.
    if (placed) report.WriteOutcome(posting.view(), "Success!");
  });
  if (status != 0) report.FatalStop("Error! :(");
}

}  // namespace wfy::run
