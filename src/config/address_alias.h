// The address alias file: replaces a chat partner's address by its alias.
#ifndef WFY_CONFIG_ADDRESS_ALIAS_H_
#define WFY_CONFIG_ADDRESS_ALIAS_H_

#include "platform/file_system.h"
#include "text/short_text.h"

namespace wfy::config {

/// Each non-blank line of the alias file reads "replacement match [ignored]"
/// (blanks or tabs between words; a one-word line has an empty replacement).
/// The first line whose match word equals `address` byte for byte replaces
/// it; with no such line `address` stays. The file is read anew on every
/// call; a failure to open, read or close it throws platform::IoFailure.
void ResolveAlias(platform::FileSystem& fs, const ShortText& alias_path, ShortText& address);

}  // namespace wfy::config

#endif  // WFY_CONFIG_ADDRESS_ALIAS_H_
