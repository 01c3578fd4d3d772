// Creating a stored netmail message: header, kludge lines, then the caller's body.
#ifndef WFY_NETMAIL_NETMAIL_WRITER_H_
#define WFY_NETMAIL_NETMAIL_WRITER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "netmail/message_number.h"
#include "platform/file_system.h"
#include "text/short_text.h"

namespace wfy::netmail {

/// What the header and the addressing kludges of a message say.
struct Envelope {
  ShortText from_name;
  ShortText from_address;  // the origin: origNet, origNode, INTL's second half, FMPT
  ShortText to_name;
  ShortText to_address;  // the destination: destNet, destNode, INTL's first half, TOPT
  ShortText subject;
  ShortText date_text;  // the day, normally dd/mm
  ShortText time_text;  // hh:mm:ss
  /// The header's year. Where the date and time are the clock's too, all three
  /// come from one reading.
  int year = 0;
  std::uint16_t attribute = 0;  // stored unchanged
};

/// A new message, written aside in its folder: no mailer, tosser or editor
/// sees it before PublishUnderFreeNumber puts it in place whole. A write that
/// fails drops it and throws IoFailure with the failure's code; a message
/// dropped unpublished (a run ended by an exception while the body was
/// written) leaves nothing behind either.
class MessageText {
 public:
  /// `numbers` is the run's memory of the folder's numbers; `folder` ends
  /// with a backslash; `number` is the one chosen for the message. With
  /// `keep_copy` the message keeps a copy of the bytes written, for
  /// comparing it with one that may be there already.
  MessageText(platform::FileSystem& fs, MessageNumbers& numbers, ShortText folder, std::uint16_t number,
              std::unique_ptr<platform::AsideFile> file, bool keep_copy = false);
  MessageText(const MessageText&) = delete;
  MessageText& operator=(const MessageText&) = delete;

  /// The bytes written, when the message keeps a copy.
  const std::string& copy() const { return copy_; }

  /// Appends the bytes as they are.
  void Write(std::string_view bytes);
  /// Appends `text` and CR LF.
  void WriteLine(std::string_view text);
  /// Flushes the message to disk and puts it in place under its number; when
  /// that name has been taken meanwhile, renumbers it to the next free number
  /// above (path() follows) and tries again. An existing file is never
  /// replaced. Then flushes the folder, so that the name survives a power
  /// cut, and calls `report` with the outcome. False when no number is left:
  /// the message is then dropped. From the flush until `report` returns, no
  /// interruption ends the run, so that a message in place is always
  /// reported (the next check afterwards ends it). When the folder's flush
  /// fails, the message is in place: `report` is told so, and then this
  /// throws IoFailure 101 naming the folder. Writing afterwards throws
  /// IoFailure 103 (file not open).
  [[nodiscard]] bool PublishUnderFreeNumber(const std::function<void(bool placed)>& report = {});

  /// The message's path text as built from the folder ("C:\MAIL\3.msg").
  const ShortText& path() const { return path_; }
  bool is_open() const { return file_ != nullptr; }

 private:
  /// The publication under the first free number; false when none is left.
  bool Place();

  platform::FileSystem& fs_;
  ShortText folder_;
  std::uint16_t number_;
  ShortText path_;
  std::unique_ptr<platform::AsideFile> file_;
  MessageNumbers& numbers_;
  bool keep_copy_;
  std::string copy_;
};

/// Creates the next numbered message in `folder` (with or without a trailing
/// backslash), numbered through the run's `numbers`: the header from the
/// envelope, then the INTL, TOPT, FMPT and PID kludge lines. Returns the
/// message, open after the kludges, or null when the folder yields no number
/// (nothing is created). The origin's zone, net or
/// node that does not parse takes the destination's value. A message that
/// cannot be started or written throws IoFailure naming its path.
std::unique_ptr<MessageText> CreateNetmail(platform::FileSystem& fs, MessageNumbers& numbers,
                                           const ShortText& folder, const Envelope& envelope,
                                           bool keep_copy = false);

/// The header's date text, "dd Mon yy  hh:mm:ss": the day as `date_text`
/// holds it, the month from its digits after the "/" ("???" in place of day
/// and month when they are not 1 to 12), and the last two digits of `year`.
ShortText FormatMsgDate(const ShortText& date_text, const ShortText& time_text, int year);

}  // namespace wfy::netmail

#endif  // WFY_NETMAIL_NETMAIL_WRITER_H_
