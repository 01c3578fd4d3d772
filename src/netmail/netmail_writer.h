// Creating a stored netmail message: header, kludge lines, then the caller's body.
#ifndef WFY_NETMAIL_NETMAIL_WRITER_H_
#define WFY_NETMAIL_NETMAIL_WRITER_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/short_text.h"

namespace wfy::netmail {


/// A new message file, open at its end for the body. Every write reaches the
/// file at once. A write or close that fails removes the partly written file
/// and then throws IoFailure with the failure's code, so that no mailer or
/// tosser ever picks up a truncated message; a message dropped without Close
/// (a run ended by an exception while the body was written) is removed too.
class MessageText {
 public:
  MessageText(platform::FileSystem& fs, ShortText path, std::unique_ptr<platform::OutputFile> file);
  ~MessageText();
  MessageText(const MessageText&) = delete;
  MessageText& operator=(const MessageText&) = delete;

  /// Appends the bytes as they are.
  void Write(std::string_view bytes);
  /// Appends `text` and CR LF.
  void WriteLine(std::string_view text);
  /// Completes the file; writing afterwards throws IoFailure 103 (file not open).
  void Close();

  /// The file's path text as built from the folder ("C:\MAIL\3.msg").
  const ShortText& path() const { return path_; }
  bool is_open() const { return file_ != nullptr; }

 private:
  /// Closes the file without checking and removes it.
  void Discard();

  platform::FileSystem& fs_;
  ShortText path_;
  std::unique_ptr<platform::OutputFile> file_;
};

/// Creates the next numbered message in `folder` (with or without a trailing
/// backslash): the header from the names, subject, date and addresses, then
/// the INTL, TOPT, FMPT and PID kludge lines. Returns 0 with `*message` open
/// after the kludges, or 1 when the folder yields no number (nothing created,
/// `*message` untouched). The origin's zone, net or node that does not parse
/// takes the destination's value. `attribute` is stored unchanged. A file that
/// cannot be created (one is there already) or written throws IoFailure.
std::uint8_t CreateNetmail(platform::FileSystem& fs, platform::Clock& clock, const ShortText& folder,
                           const ShortText& from_address, const ShortText& to_address,
                           const ShortText& from_name, const ShortText& to_name, const ShortText& subject,
                           const ShortText& date_text, const ShortText& time_text, std::uint16_t attribute,
                           std::unique_ptr<MessageText>* message);

/// The header's date text, "dd Mon yy  hh:mm:ss": the day as `date_text`
/// holds it, the month from its digits after the "/" ("???" in place of day
/// and month when they are not 1 to 12), and the clock's current year.
ShortText FormatMsgDate(const ShortText& date_text, const ShortText& time_text, platform::Clock& clock);

}  // namespace wfy::netmail

#endif  // WFY_NETMAIL_NETMAIL_WRITER_H_
