/*
 * Builds a synthetic chat log in memory, piece by piece, and hands it to a callback while counting
 * what it wrote. GenerateChatLog walks the days of a leap year and asks ChatWriter for chats;
 * ChatWriter draws names, times and text from one shared Random and passes finished lines to
 * LogWriter, which adds line ends, counts and buffers. The byte count LogWriter keeps also steers
 * the generator: it decides when a day is full and what time its next chat gets. Every random draw
 * advances the same state, so adding or dropping one changes the log from there on.
 */
#include "chat_log_generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace wfy::bench {
namespace {

// A threshold, not a cap: the buffer goes out after the line that reaches it, so pieces end on a
// line end and may run slightly over.
constexpr std::size_t kPieceSize = 1 << 20;

constexpr std::array<std::string_view, 24> kFirstNames = {
    "Pavel", "Olga", "Nikolai", "Irina", "Dmitry", "Anna", "Viktor", "Elena", "Igor", "Tatiana", "Alexei", "Marina",
    "Boris", "Svetlana", "Yuri", "Natalia", "Oleg", "Galina", "Roman", "Vera", "Mikhail", "Lidia", "Stepan", "Zoya"};
constexpr std::array<std::string_view, 20> kLastNames = {
    "Orlov", "Vetrova", "Zuev", "Sokolova", "Petrov", "Kuznetsova", "Morozov", "Volkova", "Lebedev", "Novikova",
    "Kozlov", "Pavlova", "Semenov", "Golubeva", "Vinogradov", "Bogdanova", "Fedorov", "Kiseleva", "Makarov", "Titova"};
// A few callers write their names in Cyrillic (code page 866).
constexpr std::array<std::string_view, 3> kCyrillicNames = {
    "\x88\xa2\xa0\xad \x8f\xa5\xe2\xe0\xae\xa2", "\x8c\xa0\xe0\xa8\xef \x91\xae\xaa\xae\xab\xae\xa2\xa0",
    "\x80\xab\xa5\xaa\xe1\xa5\xa9 \x8c\xae\xe0\xae\xa7\xae\xa2"};
// Hyphens too: the header search must not be fooled by a "-" inside a line.
constexpr std::array<std::string_view, 52> kWords = {
    "the",     "nodelist", "echomail", "netmail", "file",   "request", "outbound", "poll",   "tonight", "please",
    "hold",    "my",       "point",    "update",  "failed", "twice",   "could",    "you",    "check",   "the",
    "session", "password", "modem",    "line",    "busy",   "again",   "thanks",   "great",  "see",     "tomorrow",
    "FREQ",    "archive",  "arcmail",  "packet",  "bundle", "tosser",  "areafix",  "uplink", "downlink", "hub",
    "sysop",   "BBS",      "call",     "later",   "OK",     "yes",     "no",       "sure",
    "e-mail",  "T-Mail",   ":-)",      "--"};
// Picked by index in ChatWriter, so the order matters. The first ends in a space because the
// partner's name is appended to it.
constexpr std::array<std::string_view, 5> kOpeningNotes = {
    " * Chat requested by ", " * Paging the sysop", " * Chat started", " * Sysop is not available",
    " * Chat finished"};

// February has 29 days, so the year holds 366.
constexpr std::array<int, 12> kMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// How long chats and their lines are, by line mix.
struct MixSizes {
  int min_turns, max_turns;          // turns of a conversation
  int max_turn_lines;                // text lines of one turn or of a buffered block, from 1
  int min_text, max_text;            // bytes of an ordinary text line
  int max_words;                     // when not 0: an ordinary text line has 1 to this many words instead
};

constexpr MixSizes kBusyNodeSizes = {4, 20, 6, 8, 78, 0};
constexpr MixSizes kShortChatSizes = {4, 8, 4, 8, 60, 0};
// With both text sizes 0 the byte length never holds a line open; the word count alone ends it.
constexpr MixSizes kManyShortChatSizes = {2, 12, 4, 0, 0, 14};

const MixSizes& SizesOf(LineMix mix) {
  switch (mix) {
    case LineMix::kShortChats: return kShortChatSizes;
    case LineMix::kManyShortChats: return kManyShortChatSizes;
    default: return kBusyNodeSizes;
  }
}

enum class ChatKind { kDirect, kBuffered, kBufferedAnswered, kNoContent, kSysOpOwn };

// SplitMix64: a counter stepped by a fixed odd constant, its value scrambled by shifts and
// multiplications. Any seed works, 0 included.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// A number from `low` to `high`, both included.
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1)); }
  // True about once in n draws; n must not be 0, since it is the divisor.
  bool OneIn(int n) { return Next() % static_cast<std::uint64_t>(n) == 0; }

 private:
  std::uint64_t state_;
};

// Keeps references to the sink and the figures, so both must outlive it. Figures are counted as a
// line is buffered, before the sink sees it.
class LogWriter {
 public:
  LogWriter(const std::function<void(std::string_view)>& sink, ChatLogFigures& figures)
      : sink_(sink), figures_(figures) {
    // The extra 4096 bytes leave room for the line that crosses the threshold, so the buffer need
    // not grow.
    piece_.reserve(kPieceSize + 4096);
  }
  ~LogWriter() { Flush(); }

  void Line(std::string_view text) {
    piece_.append(text);
    piece_.append("\r\n");
    figures_.bytes += text.size() + 2;
    ++figures_.lines;
    if (text.starts_with("---")) ++figures_.separator_lines;
    if (piece_.size() >= kPieceSize) Flush();
  }
  void Flush() {
    // The sink gets a view of the buffer, which is cleared right after, so it must copy whatever
    // it wants to keep.
    if (!piece_.empty()) sink_(piece_);
    piece_.clear();
  }

 private:
  const std::function<void(std::string_view)>& sink_;
  ChatLogFigures& figures_;
  std::string piece_;
};

class ChatWriter {
 public:
  ChatWriter(LogWriter& out, Random& random, LineMix mix)
      : out_(out), random_(random), sizes_(SizesOf(mix)) {}

  // Writes one whole chat, from header to "end of chat" line. `minute` counts from midnight, 0 to
  // 1439; the kind decides only what stands between the two separator lines, and whose name the
  // header bears.
  void Chat(ChatKind kind, int day, int month, int minute) {
    std::string partner = kind == ChatKind::kSysOpOwn ? std::string(kBenchSysOp) : PartnerName();
    std::string sysop_line = Bracketed(kBenchSysOp);
    std::string partner_line = Bracketed(partner);
    // The remainders keep both numbers to two digits for the fixed-width date.
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d", day % 100, month % 100);
    out_.Line("--- " + std::string(date) + " " + Clock(minute) + " Chat with: " + partner + ", " + Address());
    switch (kind) {
      case ChatKind::kDirect:
        out_.Line(std::string(kOpeningNotes[0]) + partner);
        if (random_.OneIn(2)) out_.Line(kOpeningNotes[1]);
        if (random_.OneIn(3)) out_.Line("");
        Conversation(random_.OneIn(2) ? sysop_line : partner_line, sysop_line, partner_line);
        break;
      case ChatKind::kBuffered:
        out_.Line(partner_line);
        TextLines(random_.Between(1, sizes_.max_turn_lines));
        out_.Line(sysop_line);
        out_.Line(kOpeningNotes[3]);
        if (random_.OneIn(2)) out_.Line("");
        break;
      case ChatKind::kBufferedAnswered:
        out_.Line(partner_line);
        TextLines(random_.Between(1, std::min(4, sizes_.max_turn_lines)));
        // The partner's block is already out, so the sysop must take the first turn for the sides
        // to alternate.
        Conversation(sysop_line, sysop_line, partner_line);
        break;
      case ChatKind::kNoContent:
        out_.Line(std::string(kOpeningNotes[0]) + partner);
        out_.Line(kOpeningNotes[3]);
        break;
      case ChatKind::kSysOpOwn:
        out_.Line(kOpeningNotes[2]);
        out_.Line(sysop_line);
        TextLines(random_.Between(1, 3));
        break;
    }
    // A chat lasts 1 to 40 minutes but is cut at 23:59, as both lines carry the same date: a start
    // at 1430 plus 25 gives 1439.
    out_.Line("--- " + std::string(date) + " " + Clock(std::min(minute + random_.Between(1, 40), 1439)) +
              " end of chat");
  }

 private:
  // Turns that alternate between the two sides, starting with `first`.
  void Conversation(const std::string& first, const std::string& sysop_line, const std::string& partner_line) {
    bool sysop = first == sysop_line;
    for (int turns = random_.Between(sizes_.min_turns, sizes_.max_turns); turns > 0; --turns) {
      out_.Line(sysop ? sysop_line : partner_line);
      TextLines(random_.Between(1, sizes_.max_turn_lines));
      if (random_.OneIn(40)) out_.Line("");
      if (random_.OneIn(60)) out_.Line(kOpeningNotes[4]);
      sysop = !sysop;
    }
  }

  void TextLines(int count) {
    for (int i = 0; i < count; ++i) out_.Line(TextLine());
  }

  // Words up to a length (or a number of words); now and then a pasted line
  // far past 255 bytes.
  std::string TextLine() {
    const bool pasted = random_.OneIn(1500);
    // A lower bound, as whole words are added until it is reached: with 78, a line of 77 bytes
    // still takes a space, a word of up to 8 letters and the end mark, 87 in all.
    std::size_t length = pasted ? random_.Between(256, 900) : random_.Between(sizes_.min_text, sizes_.max_text);
    // One less than drawn, because the first word is put in before the loop: a draw of 14 leaves
    // 13 to add. Pasted lines go by length alone.
    int words = sizes_.max_words == 0 || pasted ? 0 : random_.Between(1, sizes_.max_words) - 1;
    std::string line(kWords[random_.Between(0, kWords.size() - 1)]);
    // Only a small letter is raised. A line opening with the word "--" goes on with a space or an
    // end mark, so text never starts with "---" and is not counted as a separator.
    line[0] = static_cast<char>(line[0] >= 'a' && line[0] <= 'z' ? line[0] - 'a' + 'A' : line[0]);
    while (line.size() < length || words-- > 0) {
      line += ' ';
      line += kWords[random_.Between(0, kWords.size() - 1)];
    }
    line += random_.OneIn(4) ? "?" : ".";
    return line;
  }

  std::string PartnerName() {
    if (random_.OneIn(40)) return std::string(kCyrillicNames[random_.Between(0, kCyrillicNames.size() - 1)]);
    return std::string(kFirstNames[random_.Between(0, kFirstNames.size() - 1)]) + " " +
           std::string(kLastNames[random_.Between(0, kLastNames.size() - 1)]);
  }

  std::string Address() {
    // Repeats serve as weights: zone 2 comes up in four draws of six.
    static constexpr std::array<int, 6> kZones = {2, 2, 2, 2, 1, 3};
    std::string text = std::to_string(kZones[random_.Between(0, kZones.size() - 1)]) + ":" +
                       std::to_string(random_.Between(450, 5099)) + "/" + std::to_string(random_.Between(1, 9999));
    if (random_.OneIn(3)) {
      text += '.';
      text += std::to_string(random_.Between(0, 99));
    }
    if (random_.OneIn(4)) text += "@fidonet";
    return text;
  }

  static std::string Bracketed(std::string_view name) {
    std::string line(1, '[');
    line.append(name);
    line += ']';
    return line;
  }

  static std::string Clock(int minute) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", (minute / 60) % 100, minute % 60);
    return text;
  }

  LogWriter& out_;
  Random& random_;
  const MixSizes& sizes_;
};

// The usual mix of a busy node's chats.
ChatKind AnyKind(Random& random) {
  // Out of 100: 50 direct, 15 buffered, 15 buffered and answered, 12 without content, 8 the
  // sysop's own.
  int roll = random.Between(1, 100);
  if (roll <= 50) return ChatKind::kDirect;
  if (roll <= 65) return ChatKind::kBuffered;
  if (roll <= 80) return ChatKind::kBufferedAnswered;
  if (roll <= 92) return ChatKind::kNoContent;
  return ChatKind::kSysOpOwn;
}

bool Posts(ChatKind kind) { return kind == ChatKind::kDirect || kind == ChatKind::kBuffered; }

}  // namespace

ChatLogFigures GenerateChatLog(const ChatLogShape& shape, const std::function<void(std::string_view)>& sink) {
  ChatLogFigures figures;
  Random random(shape.seed);
  {
    // The inner scope ends the writer before the return, and its destructor sends the last partial
    // piece to the sink.
    LogWriter out(sink, figures);
    ChatWriter chats(out, random, shape.mix);
    // Every day but the chosen one, in calendar order. A chosen date the calendar lacks, such as
    // 31/02, removes nothing and is later placed before 01/03.
    std::vector<std::pair<int, int>> other_days;
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= kMonthDays[month - 1]; ++day) {
        if (day != shape.chosen_day || month != shape.chosen_month) other_days.emplace_back(day, month);
      }
    }
    bool chosen_done = false;
    auto chosen_day = [&] {
      for (int i = 0; i < shape.chosen_day_chats; ++i) {
        // With all-post, every third chat is buffered and the others direct: 36 chats give 24
        // direct and 12 buffered.
        ChatKind kind = shape.chosen_day_all_post ? (i % 3 == 2 ? ChatKind::kBuffered : ChatKind::kDirect)
                                                  : AnyKind(random);
        // Spreads the starts evenly over the day: 36 chats begin 40 minutes apart. The wide type
        // keeps the product from overflowing.
        int minute = static_cast<int>(static_cast<long long>(i) * 1440 / std::max(shape.chosen_day_chats, 1));
        chats.Chat(kind, shape.chosen_day, shape.chosen_month, minute);
        ++figures.chats;
        ++figures.chosen_day_chats;
        if (Posts(kind)) ++figures.chosen_day_posts;
      }
      ++figures.days;
      chosen_done = true;
    };
    const std::uint64_t day_count = other_days.size();
    for (std::uint64_t index = 0; index < day_count; ++index) {
      auto [day, month] = other_days[index];
      // The chosen day goes in just before the first later day, which keeps the log in date order.
      if (!chosen_done && (month > shape.chosen_month || (month == shape.chosen_month && day > shape.chosen_day))) {
        chosen_day();
      }
      const std::uint64_t day_start = figures.bytes;
      // A running goal for the whole log, not a share per day. With 10000 bytes a day, a first day
      // ending at 10700 leaves the second 9300, so overshoot does not pile up. The chosen day's
      // bytes count as well, so the days after it may get fewer chats or none.
      const std::uint64_t day_end = shape.size * (index + 1) / day_count;
      bool any = false;
      while (figures.bytes < day_end) {
        std::uint64_t budget = std::max<std::uint64_t>(day_end - day_start, 1);
        // The time follows the share of the day's bytes already written: 2500 of 10000 gives
        // minute 360, 06:00.
        int minute = static_cast<int>(std::min<std::uint64_t>((figures.bytes - day_start) * 1440 / budget, 1439));
        chats.Chat(AnyKind(random), day, month, minute);
        ++figures.chats;
        any = true;
      }
      if (any) ++figures.days;
    }
    // No later day exists to trigger the chosen day when it is 31/12.
    if (!chosen_done) chosen_day();
  }
  return figures;
}

}  // namespace wfy::bench
