// A synthetic T-Mail chat log for measuring: a year of chats with the line
// mix a busy node's log has.
#ifndef WFY_BENCH_CHAT_LOG_GENERATOR_H_
#define WFY_BENCH_CHAT_LOG_GENERATOR_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wfy::bench {

/// The kinds of line a log is made of.
enum class LineMix {
  kBusyNode,    // long conversations, text lines of 8 to 78 bytes
  kShortChats,  // short chat lines: about 35 bytes a line, a "---" line every 8 to 12 lines
  kManyShortChats,  // many short chats of lines of 1 to 14 words: about 800 bytes a chat, a "---" line every ~400 bytes
};

/// What to generate.
struct ChatLogShape {
  std::uint64_t size = 0;        // stop adding chats of other days once this many bytes are out
  int chosen_day = 14;           // the day whose chats are counted, dd
  int chosen_month = 6;          // and mm
  int chosen_day_chats = 36;     // chats held on the chosen day
  bool chosen_day_all_post = false;  // every chat of the chosen day is one that gets posted
  LineMix mix = LineMix::kBusyNode;
  std::uint64_t seed = 1;
};

/// What was generated.
struct ChatLogFigures {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  std::uint64_t separator_lines = 0;  // lines starting with "---"
  std::uint64_t chats = 0;
  int days = 0;
  int chosen_day_chats = 0;
  int chosen_day_posts = 0;  // chats of the chosen day that qualify and are not the sysop's own
};

inline constexpr std::string_view kBenchSysOp = "Sergey Lebedev";

/// Writes the log through `sink` in pieces of about 1 MiB: a year of days in
/// order from 01/01 to 31/12, the chats of the other days spread evenly by
/// size, the chosen day's chats in its place. The mix: direct chats opened by
/// note lines, buffered chats opened by the partner's block, chats that end
/// without content, the sysop's own test chats, empty lines, long lines.
ChatLogFigures GenerateChatLog(const ChatLogShape& shape, const std::function<void(std::string_view)>& sink);

}  // namespace wfy::bench

#endif  // WFY_BENCH_CHAT_LOG_GENERATOR_H_
