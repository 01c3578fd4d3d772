// Numbering of stored messages in a mail folder.
#ifndef WFY_NETMAIL_MESSAGE_NUMBER_H_
#define WFY_NETMAIL_MESSAGE_NUMBER_H_

#include <cstdint>

#include "platform/file_system.h"
#include "platform/short_text.h"

namespace wfy::netmail {

/// The first little-endian word of the folder's "lastread" file, or 0 when
/// FileExists says there is none. `folder` ends with a backslash. A lastread
/// file that cannot be opened or holds fewer than two bytes throws IoFailure
/// (100 for the short file).
std::uint16_t ReadLastRead(platform::FileSystem& fs, const ShortText& folder);

/// The number for the next message in `folder`: the first number above
/// lastread whose "N.msg" is free (16-bit, so 65535 is followed by 0), 1 when
/// the folder's entry is missing but its parent exists, and 0 (no number) when
/// the lookup fails otherwise or the count wraps to 0. `folder` is normalised
/// to end with exactly one backslash whenever a number is returned.
std::uint16_t NextMessageNumber(platform::FileSystem& fs, ShortText& folder);

/// The number to try when "N.msg" for `taken` turned out to be there when the
/// message was put in place (another run, the tosser): the probe goes on
/// upward from it as NextMessageNumber's does. 0 when the count wraps to 0.
/// `folder` ends with a backslash.
std::uint16_t NextNumberAfterTaken(platform::FileSystem& fs, const ShortText& folder, std::uint16_t taken);

}  // namespace wfy::netmail

#endif  // WFY_NETMAIL_MESSAGE_NUMBER_H_
