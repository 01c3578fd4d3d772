// Numbering of stored messages in a mail folder.
#ifndef WFY_NETMAIL_MESSAGE_NUMBER_H_
#define WFY_NETMAIL_MESSAGE_NUMBER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "text/short_text.h"

namespace wfy::netmail {

/// The first little-endian word of the folder's "lastread" file; 0 when
/// there is none; nothing when one is there but cannot be read (no read
/// permission, a FIFO, a device, a folder), which is never opened. `folder`
/// ends with a backslash. One that opens but holds fewer than two bytes, or
/// whose read or close fails, throws IoFailure (100 for the short file).
std::optional<std::uint16_t> ReadLastRead(platform::FileSystem& fs, const ShortText& folder);

/// The number a folder entry's name stands for when it is a message's name
/// as the numbering writes it: the number as IntText writes it and ".msg",
/// in any letter case.
bool MessageNumberOf(std::string_view name, std::uint16_t* number);

/// What one run knows of the numbers in use in its mail folders, so that
/// posting many messages reads each folder once instead of probing every
/// number again for every message. It answers exactly as probing every
/// number with FileExists does while nothing else writes the folder: a
/// number is in use when its "N.msg" passed FileExists when the folder was
/// read, or when the run used it since. A number another program takes
/// meanwhile shows when the message is put in place (its name is taken, and
/// the count goes on upward); one it frees costs nothing but a higher number.
/// A folder that cannot be listed is probed number by number.
class MessageNumbers {
 public:
  /// Told that a folder's lastread is there but cannot be read: `lastread`
  /// is its path text, `highest` the highest message number in the folder,
  /// which the numbering counted as the last one read instead.
  using UnreadableLastRead = std::function<void(const ShortText& lastread, std::uint16_t highest)>;

  /// `tell` hears of each folder whose lastread cannot be read, once a run.
  void OnUnreadableLastRead(UnreadableLastRead tell) { tell_unreadable_ = std::move(tell); }

  /// The number for the next message in `folder`: the first number above
  /// lastread whose "N.msg" is free (16-bit, so 65535 is followed by 0), 1
  /// when the folder's entry is missing but its parent exists, and 0 (no
  /// number) when the lookup fails otherwise or the count wraps to 0. A
  /// lastread that is there but cannot be read counts as the highest message
  /// number in the folder (every "N.msg" in any letter case but a folder),
  /// so that new messages go above every message there: the folder is
  /// searched for it once, and the numbers the run uses there since raise
  /// it. `folder` is normalised to end with exactly one backslash whenever a
  /// number is returned.
  std::uint16_t Next(platform::FileSystem& fs, ShortText& folder);
  /// The next number to try after `taken` turned out to be in use when the
  /// message was put in place; 0 when the count wraps to 0. `folder` ends with
  /// a backslash, as Next leaves it.
  std::uint16_t NextAfterTaken(platform::FileSystem& fs, const ShortText& folder, std::uint16_t taken);
  /// Records that `number` is in use in the folder: the run has put a message
  /// in place under it, or found it taken.
  void MarkUsed(const ShortText& folder, std::uint16_t number);

 private:
  /// What is known of one number: no name in the folder, a name not yet
  /// checked with FileExists, in use, or free although a name is there.
  enum NumberState : std::uint8_t { kNoName = 0, kNamePresent, kUsed, kFree };
  struct Folder {
    bool listed = false;
    bool lastread_named = false;  // a "lastread" in any letter case was there
    std::vector<std::uint8_t> state = std::vector<std::uint8_t>(0x10000, kNoName);
  };
  /// The folder's numbers, read on first use; nullptr when it cannot be listed.
  Folder* Known(platform::FileSystem& fs, const ShortText& folder);
  /// The first free number above `number`, the probe's way round (65535 is
  /// followed by 0, which means no number).
  std::uint16_t FreeAbove(platform::FileSystem& fs, const ShortText& folder, std::uint16_t number);
  /// The highest number whose "N.msg" is in the folder as anything but a
  /// folder; 0 when there is none.
  std::uint16_t Highest(platform::FileSystem& fs, const ShortText& folder);

  std::map<std::string, Folder> folders_;  // by folder text, letter case folded
  UnreadableLastRead tell_unreadable_;
  /// Folders whose lastread cannot be read (keyed as folders_), and the
  /// number counted in its place.
  std::map<std::string, std::uint16_t> unreadable_highest_;
};

}  // namespace wfy::netmail

#endif  // WFY_NETMAIL_MESSAGE_NUMBER_H_
