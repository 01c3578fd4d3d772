// The chat log pass: the chosen day's chats become netmail for the sysop;
// and what it shares with the catch-up run.
#ifndef WFY_RUN_CHAT_LOG_PASS_H_
#define WFY_RUN_CHAT_LOG_PASS_H_

#include "netmail/message_finder.h"
#include "run/chat_log_scan.h"
#include "run/run_settings.h"
#include "run/transcript_store.h"
#include "text/short_text.h"

namespace wfy::run {

/// Turns the chosen day's chats of every chat log into netmail messages.
void RunChatLogPass(Run& run);

/// Settles AliasPath, empty when aliases are not used, with its line.
void SettleAliases(Run& run);

/// The path of a Chat_Log value: in the control file's folder unless the
/// value holds a "\".
ShortText ChatLogPathOf(const RunSettings& settings, const ShortText& value);

/// The texts the posting rule compares a chat's lines with.
ChatRules RulesOf(const RunSettings& settings);

/// What became of a chat handed to PostScannedChat.
struct ChatPosted {
  bool written = false;  // its message is in place, or was found there
  bool found = false;    // it was found there
  ShortText message;     // the message's path text
};

/// Posts a chat that a scan kept, from its transcript, with the lines a
/// dd/mm run gives it: "Got it!", the own address chosen, and "Creating MSG
/// [...]... Success!" or "Error! :(" (the latter also on standard error;
/// the run then ends with status 1). The message carries the chat's day and
/// `year` (0: the clock's year as it is written). With `finder`, the chat may
/// have been posted by a run cut short: the message is first looked for in
/// `look_in`, and one found there is reported in place of a new one.
ChatPosted PostScannedChat(Run& run, const ScannedChat& chat, TranscriptStore& transcripts, int year,
                           netmail::MessageFinder* finder = nullptr, const ShortText& look_in = ShortText());

}  // namespace wfy::run

#endif  // WFY_RUN_CHAT_LOG_PASS_H_
