// Pieces of the chat log pass that are worth testing on their own.
#ifndef WFY_RUN_CHAT_LOG_PASS_H_
#define WFY_RUN_CHAT_LOG_PASS_H_

#include "text/short_text.h"

namespace wfy::run {

/// A chat header: a "---" line that does not end with `ignore_suffix` (an
/// empty suffix ends every line, so then nothing is a header).
bool IsChatHeader(const ShortText& line, const ShortText& ignore_suffix);

/// The partner's name and address from a header line: after the first
/// `marker` and the one character behind it, the words up to the last blank
/// are the name (one trailing comma removed), the last word is the address.
void ExtractChatPartner(const ShortText& line, const ShortText& marker, ShortText& name, ShortText& address);

}  // namespace wfy::run

#endif  // WFY_RUN_CHAT_LOG_PASS_H_
