/*
 * Builds a netmail message in an aside file and puts it in place under a free number.
 * CreateNetmail chooses the number, writes header and kludges through a MessageText and hands that
 * to the caller, who adds the body and then publishes. A non-null file_ means the message is open;
 * a failed write and every return from Place reset it, after which writing reports kFileNotOpen.
 * MarkUsed is called once the file stands under its number, so choosing a number reserves nothing.
 */
#include "netmail/netmail_writer.h"

#include <array>
#include <string>
#include <tuple>
#include <utility>

#include "config/node_address.h"
#include "text/text_to_number.h"
#include "netmail/message_number.h"
#include "netmail/msg_header.h"
#include "text/path_text.h"
#include "platform/dos_text.h"
#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "text/number_text.h"
#include "text/product.h"

namespace wfy::netmail {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr char kSoh = 1;

// Address parts print as signed 16-bit values: point 40000 comes out as -25536, a part that did
// not parse as -1.
std::string Signed(std::int16_t value) { return std::to_string(value); }

std::string Kludge(std::string_view content) {
  std::string line;
  line.reserve(content.size() + 1);
  line.push_back(kSoh);
  line.append(content);
  return line;
}

}  // namespace

// path_ is built from the member folder_, as the parameter has been moved from by then; folder_
// and number_ must therefore stay declared before path_.
MessageText::MessageText(platform::FileSystem& fs, MessageNumbers& numbers, ShortText folder, std::uint16_t number,
                         std::unique_ptr<platform::AsideFile> file, bool keep_copy)
    : fs_(fs),
      folder_(std::move(folder)),
      number_(number),
      path_(folder_ + text::IntText(number) + ".msg"),
      file_(std::move(file)),
      numbers_(numbers),
      keep_copy_(keep_copy) {}

void MessageText::Write(std::string_view bytes) {
  if (!file_) platform::CheckIo(platform::DosError::kFileNotOpen, "writing", path_.view());
  if (platform::IoStatus status = file_->Write(bytes); !status.ok()) {
    // Let go before the throw, so that a caller who catches the failure holds a closed message.
    file_.reset();
    platform::CheckIo(status, "writing", path_.view());
  }
  // Reached after a successful write, so the copy holds no bytes that the file refused.
  if (keep_copy_) copy_ += bytes;
}

void MessageText::WriteLine(std::string_view text) {
  std::string line(text);
  line += platform::kLineEnd;
  Write(line);
}

bool MessageText::PublishUnderFreeNumber(const std::function<void(bool placed)>& report) {
  if (!file_) platform::CheckIo(platform::DosError::kFileNotOpen, "closing", path_.view());
  // A signal that came while the message was written drops it; one that
  // comes from here on waits until the message is in place and reported.
  platform::CheckInterrupted();
  // Lives to the end of the function and so covers the placing, the folder flush and the report.
  platform::InterruptionHold hold;
  bool placed = Place();
  platform::IoStatus flushed = placed ? fs_.FlushFolder(folder_) : platform::IoStatus();
  // Comes before the flush status is examined, because a failed flush does not take the message
  // away again.
  if (report) report(placed);
  if (!flushed.ok()) {
    // A copy, because folder_ must keep its backslash for building paths.
    ShortText folder = folder_;
    text::DropTrailingSeparator(folder);
    platform::CheckIo(platform::IoStatus(platform::DosError::kDiskWriteError, flushed.host_error()), "flushing",
                      folder.view());
  }
  return placed;
}

bool MessageText::Place() {
  // Each try moves on by at least one number: one full round is the most.
  for (std::uint32_t tries = 0; tries <= 0xFFFF; ++tries) {
    bool taken = false;
    // Tested on every try, since a higher number can lengthen the path (9.msg, then 10.msg).
    if (path_.cut()) {
      file_.reset();
      platform::CheckIo(platform::DosError::kPathNotFound, "creating", path_.view());
    }
    if (platform::IoStatus status = file_->Publish(path_, &taken); !status.ok()) {
      file_.reset();
      platform::CheckIo(status, "closing", path_.view());
    }
    if (!taken) {
      file_.reset();
      numbers_.MarkUsed(folder_, number_);
      return true;
    }
    number_ = numbers_.NextAfterTaken(fs_, folder_, number_);
    if (number_ == 0) break;
    path_ = folder_ + text::IntText(number_) + ".msg";
  }
  file_.reset();
  return false;
}

ShortText FormatMsgDate(const ShortText& date_text, const ShortText& time_text, int year) {
  ShortText text = date_text.Sub(0, 2) + " ";
  std::int32_t month = 0;
  text::TextToNumber(date_text.Sub(3, 5).view(), &month);
  std::uint8_t month_byte = static_cast<std::uint8_t>(month);
  if (month_byte >= 1 && month_byte <= 12) {
    text += kMonthNames[month_byte - 1];
  } else {
    // Assigns instead of appending, so the day already in `text` goes too.
    text = "???";
  }
  ShortText year_text = text::IntText(static_cast<std::uint16_t>(year));
  text.Push(' ');
  text += year_text.Sub(year_text.size() >= 2 ? year_text.size() - 2 : 0);
  text += std::string_view("  ");
  text += time_text;
  return text;
}

std::unique_ptr<MessageText> CreateNetmail(platform::FileSystem& fs, MessageNumbers& numbers,
                                           const ShortText& folder, const Envelope& envelope, bool keep_copy) {
  // Next works on this copy, which afterwards ends with the backslash that the paths below need.
  ShortText working_folder = folder;
  std::uint16_t number = numbers.Next(fs, working_folder);
  if (number == 0) return nullptr;

  config::NodeAddress dest = config::ParseNodeAddress(envelope.to_address);
  config::NodeAddress orig = config::ParseNodeAddress(envelope.from_address);
  // Each part falls back by itself: "712/45" writing to "2:461/1" becomes 2:712/45. The
  // destination has no fallback, so an empty one stays -1 and is stored as FF FF.
  if (orig.zone == -1) orig.zone = dest.zone;
  if (orig.net == -1) orig.net = dest.net;
  if (orig.node == -1) orig.node = dest.node;

  MsgHeader header;
  header.from_user_name = envelope.from_name;
  header.to_user_name = envelope.to_name;
  header.subject = envelope.subject;
  header.date_time = FormatMsgDate(envelope.date_text, envelope.time_text, envelope.year);
  // Zones and points are not set here and stay 0 in the header; the kludge lines carry them.
  header.orig_net = static_cast<std::uint16_t>(orig.net);
  header.dest_net = static_cast<std::uint16_t>(dest.net);
  header.orig_node = static_cast<std::uint16_t>(orig.node);
  header.dest_node = static_cast<std::uint16_t>(dest.node);
  header.attribute = envelope.attribute;

  std::unique_ptr<platform::AsideFile> file;
  if (platform::IoStatus status = fs.CreateAside(working_folder, &file); !status.ok()) {
    platform::CheckIo(status, "creating", (working_folder + text::IntText(number) + ".msg").view());
  }
  // From here on the message owns the file, so an exception in a write below drops both.
  auto text = std::make_unique<MessageText>(fs, numbers, working_folder, number, std::move(file), keep_copy);

  text->Write(EncodeMsgHeader(header));
  text->WriteLine(Kludge("INTL " + Signed(dest.zone) + ":" + Signed(dest.net) + "/" + Signed(dest.node) + " " +
                         Signed(orig.zone) + ":" + Signed(orig.net) + "/" + Signed(orig.node)));
  if (dest.point != 0) text->WriteLine(Kludge("TOPT " + Signed(dest.point)));
  if (orig.point != 0) text->WriteLine(Kludge("FMPT " + Signed(orig.point)));
  text->WriteLine(Kludge("PID: " + std::string(text::kProductName)));
  return text;
}

}  // namespace wfy::netmail
