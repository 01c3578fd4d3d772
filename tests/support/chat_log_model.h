// A small reference for what a run posts from a chat log, written straight
// from the posting rules over whole lines, to check the streaming scan
// against.
#ifndef WFY_TESTS_SUPPORT_CHAT_LOG_MODEL_H_
#define WFY_TESTS_SUPPORT_CHAT_LOG_MODEL_H_

#include <string>
#include <string_view>
#include <vector>

namespace wfy::support {

/// The lines of a DOS text file, whole however long: a line ends at CR LF, at
/// a CR alone and at an LF alone, Ctrl-Z bytes at a line's start are not part
/// of it, and the file ends at a Ctrl-Z that only Ctrl-Z, CR and LF bytes
/// follow.
std::vector<std::string> DosTextLines(std::string_view bytes);

/// How one transcript line goes into a message: pieces of at most 255 bytes
/// (an empty line is one empty piece), each NUL shown as "?".
std::vector<std::string> BodyLinesOf(std::string_view line);

/// A chat the rules post: the partner's name as the message carries it, and
/// the message's body lines between its leading empty line and the tear.
struct ModelChat {
  std::string name;
  std::vector<std::string> body;
  bool operator==(const ModelChat&) const = default;
};

/// The chats of `day` that a run posts from a chat log, in order. Every chat
/// ends at the next line that begins with "---", which is then examined as a
/// possible header.
std::vector<ModelChat> ModelPostedChats(std::string_view log, std::string_view day, std::string_view sysop,
                                        std::string_view marker, std::string_view ignore_suffix);

/// A stored chat message read back: its From name and its body lines as
/// ModelChat holds them.
ModelChat ReadChatMessage(std::string_view bytes);

}  // namespace wfy::support

#endif  // WFY_TESTS_SUPPORT_CHAT_LOG_MODEL_H_
