// "wfy --list": which chats a run would post, and why not the others.
#ifndef WFY_RUN_CHAT_LIST_H_
#define WFY_RUN_CHAT_LIST_H_

#include "run/run_settings.h"

namespace wfy::run {

/// For the arguments after "--list" (the control file and a date form,
/// "-1" when none), shows each chat of that day, or with "new" of each chat
/// log's window, in the configured chat logs: one line per chat log, then
/// per chat its day and time, partner, kind, and whether a run would post
/// it or why not. Reads the settings, the chat logs and the ledger as a run
/// would, but writes nothing anywhere, takes no lock and shows no banner.
/// Returns the exit status (a stop ends the run as a run's would).
int ListChats(Run& run);

}  // namespace wfy::run

#endif  // WFY_RUN_CHAT_LIST_H_
