/*
 * Holds the ledger in two layers and merges them on the way out. Read parses lines with ReadLine
 * into the file's layer, then Index sorts the chats' positions by fingerprint so that FindRead can
 * search them. The run's own puts and drops form a second layer; a repeated Read keeps it, except
 * for pending chats and drops that the file now shows as posted. Lookups ask the run's layer
 * first. Write joins both in the file's order, and only there are chats too old for the limit left
 * out.
 */
#include "run/sent_ledger.h"

#include <algorithm>
#include <limits>

#include "clock/date_text.h"
#include "run/chat_fingerprint.h"
#include "text/ascii_text.h"

namespace wfy::run {
namespace {

// Each line starts with ";", so ReadLine skips the text when the ledger is read back. Write puts
// out this comment alone: notes a user adds to the file are gone after the next write.
constexpr std::string_view kComment =
    "; The chats that \"wfy <control file> new\" has posted as netmail from the\r\n"
    "; chat logs of the control files in this folder. A chat listed here is not\r\n"
    "; posted again; delete its \"chat\" line to have it posted again. Without\r\n"
    "; this file the next run starts again from yesterday.\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kEscape = '%';

// A word that stands for an empty field: a field must show on the line.
constexpr std::string_view kEmptyWord = "-";

// A text as one field of a line: bytes that would end or split the line
// (and blanks, where the field is not the line's last, which is "-" when
// empty) as "%XX".
std::string Escaped(std::string_view text, bool blanks) {
  // Two blanks in a row would give NextWord an empty word, which it refuses, so an empty inner
  // field needs a word of its own.
  if (blanks && text.empty()) return std::string(kEmptyWord);
  // A text that really is "-" is escaped, or Unescaped would take it for the empty field.
  if (blanks && text == kEmptyWord) return "%2D";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The escape sign is escaped too, so "100%.msg" becomes "100%25.msg" and its "%" cannot be
    // taken for the start of an escape. Bytes from 0x80 up pass unchanged.
    if (byte < 0x20 || byte == 0x7F || c == kEscape || (blanks && c == ' ')) {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out += kEscape;
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// The value of a hex digit in either letter case, or -1, which the callers take as a broken
// escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = text::AsciiUpper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of a field; false when an escape is broken.
bool Unescaped(std::string_view field, std::string* out) {
  out->clear();
  // The bare word is compared before any decoding; "%2D" does not match it and so decodes to a
  // real "-".
  if (field == kEmptyWord) return true;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != kEscape) {
      out->push_back(field[i]);
      continue;
    }
    // A digit past the end of the field counts as -1, so a text cut short such as "P%2" fails
    // instead of being read beyond its end.
    const int high = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
    const int low = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<char>(high * 16 + low));
    // With the loop's own step this passes all three characters of the escape.
    i += 2;
  }
  return true;
}

// True when every escape of a field is whole ("%" and two hex digits).
bool EscapesWhole(std::string_view field) {
  // The search goes on behind the two digits: in "%2541" the escape is "%25", and the "41" after
  // it is plain text.
  for (std::size_t at = field.find(kEscape); at != std::string_view::npos; at = field.find(kEscape, at + 3)) {
    if (at + 2 >= field.size() || HexDigit(field[at + 1]) < 0 || HexDigit(field[at + 2]) < 0) return false;
  }
  return true;
}

// Splits off the line's next word (up to a blank); false when none is left.
bool NextWord(std::string_view* line, std::string_view* word) {
  // Only one blank is taken off behind the word. Further blanks stay in the rest, which keeps a
  // partner's name with a leading blank whole, but makes the next call fail where another word is
  // expected.
  if (line->empty()) return false;
  const std::size_t blank = line->find(' ');
  *word = line->substr(0, blank);
  line->remove_prefix(blank == std::string_view::npos ? line->size() : blank + 1);
  return !word->empty();
}

bool ParseNumber(std::string_view text, std::uint64_t* value) {
  // Nineteen digits are the limit because 9999999999999999999 still fits in 64 bits, so the sum
  // below cannot overflow.
  if (text.empty() || text.size() > 19) return false;
  *value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    *value = *value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// One leading "-" is allowed, as a modification time may lie before the clock's zero. A lone "-"
// fails, since ParseNumber refuses the empty rest, and so does a "+".
bool ParseSigned(std::string_view text, std::int64_t* value) {
  const bool negative = !text.empty() && text[0] == '-';
  std::uint64_t magnitude = 0;
  if (!ParseNumber(negative ? text.substr(1) : text, &magnitude)) return false;
  *value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// "hh:mm:ss" into the time of `at`.
bool ParseClockTime(std::string_view text, platform::DateTime* at) {
  // With the length and both colons fixed, the digit pairs start at 0, 3 and 6, which is the 3 * i
  // below.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    const char high = text[static_cast<std::size_t>(3 * i)], low = text[static_cast<std::size_t>(3 * i + 1)];
    if (high < '0' || high > '9' || low < '0' || low > '9') return false;
    parts[i] = (high - '0') * 10 + (low - '0');
  }
  // Checked before `at` is touched: "24:00:00" or a second of 60 fails and leaves the caller's
  // time as it was.
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  at->hour = parts[0];
  at->minute = parts[1];
  at->second = parts[2];
  return true;
}

// Days since 1970-01-01, so 1970-01-02 is 1. As plain numbers, days are small to store and simple
// to compare.
std::int32_t Serial(clock::Day day) {
  return static_cast<std::int32_t>(std::chrono::sys_days{day}.time_since_epoch().count());
}

clock::Day FromSerial(std::int32_t serial) { return clock::Day{std::chrono::sys_days{std::chrono::days{serial}}}; }

const char* StateWord(LedgerState state) { return state == LedgerState::kPosted ? "posted" : "pending"; }

// The part of a chat's line after its state: time, message, partner.
std::string ChatTail(const LedgerChat& chat) {
  // Time and message are split off at blanks when read, so their own blanks are escaped. The
  // partner is the rest of the line and keeps its blanks.
  return Escaped(chat.time, true) + " " + Escaped(chat.message, true) + " " + Escaped(chat.partner, false);
}

// The tail must be escaped already. It comes either from ChatTail or straight from the stored text
// of a read chat; both have the same layout.
void AppendChatLine(std::string& out, std::int32_t day, std::uint64_t fingerprint, LedgerState state,
                    std::string_view tail) {
  out += "chat ";
  out += clock::IsoDayText(FromSerial(day));
  out += ' ';
  out += FingerprintText(fingerprint);
  out += ' ';
  out += StateWord(state);
  out += ' ';
  out += tail;
  out += kLineEnd;
}

// Decides when two paths mean one log: "A.LOG" and "a.log" do. All log lookups go through it, so a
// log cannot be held twice because of its letter case.
bool SamePath(std::string_view a, std::string_view b) { return text::EqualIgnoringAsciiCase(a, b); }

}  // namespace

SentLedger::ReadOutcome SentLedger::Read(platform::DosTextReader& text) {
  Clear();
  ReadOutcome outcome;
  bool format_seen = false;
  std::string_view line;
  for (std::size_t number = 1; text.ReadWholeLine(&line); ++number) {
    if (!ReadLine(line, &format_seen, &outcome)) {
      if (outcome.result == ReadResult::kDamaged) outcome.line = number;
      Clear();
      return outcome;
    }
  }
  if (!format_seen) {
    Clear();
    return ReadOutcome{ReadResult::kDamaged, 1, 0};
  }
  // Must come before the FindRead calls below, which search the sorted positions.
  Index();
  // What another run posted meanwhile wins over what this run was about to
  // post or gave up on.
  for (std::size_t i = changes_.size(); i-- > 0;) {
    // Walking from the end lets DropChange close the gap at `i` without moving a change that is
    // still to be looked at. A change the run itself has posted is kept; only a pending one gives
    // way.
    const ReadChat* read = FindRead(changes_[i].fingerprint);
    if (read != nullptr && read->state == LedgerState::kPosted && changes_[i].state == LedgerState::kPending) {
      DropChange(i);
    }
  }
  // A drop means that the message could not be written. If the file has the chat as posted, the
  // drop is lifted, or IsPosted would deny it and the chat might be posted twice.
  std::erase_if(dropped_, [this](std::uint64_t fingerprint) {
    const ReadChat* read = FindRead(fingerprint);
    return read != nullptr && read->state == LedgerState::kPosted;
  });
  return outcome;
}

bool SentLedger::ReadLine(std::string_view line, bool* format_seen, ReadOutcome* outcome) {
  // Set first, so that each plain `return false` below reports damage; the paths that succeed put
  // kRead in its place.
  outcome->result = ReadResult::kDamaged;
  if (line.empty() || line.front() == ';') {
    outcome->result = ReadResult::kRead;
    return true;
  }
  std::string_view rest = line;
  std::string_view keyword;
  if (!NextWord(&rest, &keyword)) return false;
  if (!*format_seen) {
    // The format comes first: a newer ledger may hold lines of kinds this
    // program does not know, and that is not damage.
    std::string_view word;
    std::uint64_t format = 0;
    // Nothing may follow the number. Once the format is seen this branch is closed, so a second
    // "format" line falls through to the last `else` and is damage.
    if (keyword != "format" || !NextWord(&rest, &word) || !rest.empty() || !ParseNumber(word, &format) ||
        format == 0) {
      return false;
    }
    if (format > kLedgerFormat) {
      outcome->result = ReadResult::kNewerFormat;
      // The number may have up to 19 digits, more than an int holds, so it is capped.
      outcome->format = format > 999999 ? 999999 : static_cast<int>(format);
      return false;
    }
    *format_seen = true;
    outcome->result = ReadResult::kRead;
    return true;
  }
  std::string_view word;
  if (keyword == "chat") {
    std::optional<clock::Day> day;
    std::uint64_t fingerprint = 0;
    std::string_view state, time, message;
    // The order of these calls is the order of the words on the line, as each one moves `rest`
    // forward. What remains after the message is the partner, which may be empty.
    if (!NextWord(&rest, &word) || !(day = clock::ParseIsoDay(word)) || !NextWord(&rest, &word) ||
        !ParseFingerprint(word, &fingerprint) || !NextWord(&rest, &state) || (state != "posted" && state != "pending") ||
        !NextWord(&rest, &time) || !NextWord(&rest, &message)) {
      return false;
    }
    // Checked now, so that a damaged field is found when it is read.
    if (!EscapesWhole(time) || !EscapesWhole(message) || !EscapesWhole(rest)) return false;
    // The tail runs from the time to the line's end, still escaped, so that Write can put an
    // unchanged chat back byte for byte.
    const std::string_view tail(time.data(), static_cast<std::size_t>(line.data() + line.size() - time.data()));
    // Positions in the common text are 32 bits wide; a text that would outgrow them is refused
    // rather than stored with a wrapped position.
    if (read_text_.size() + tail.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    read_chats_.push_back(ReadChat{fingerprint, Serial(*day), static_cast<std::uint32_t>(read_text_.size()),
                                   static_cast<std::uint32_t>(tail.size()),
                                   state == "posted" ? LedgerState::kPosted : LedgerState::kPending, false});
    // Appended after the push above, which took the old size of the text as this tail's start.
    read_text_ += tail;
  } else if (keyword == "log") {
    std::optional<clock::Day> day;
    LedgerLog log;
    // The path is the whole rest of the line, so it may hold blanks.
    if (!NextWord(&rest, &word) || !(day = clock::ParseIsoDay(word)) || rest.empty() ||
        !Unescaped(rest, &log.path)) {
      return false;
    }
    // The log may be known already from a "seen" line that came earlier; then only its first day
    // is filled in.
    for (LedgerLog& known : read_logs_) {
      if (SamePath(known.path, log.path)) {
        if (known.first_day.ok()) return false;  // two first days for one log
        known.first_day = *day;
        outcome->result = ReadResult::kRead;
        return true;
      }
    }
    log.first_day = *day;
    read_logs_.push_back(std::move(log));
  } else if (keyword == "seen") {
    std::optional<clock::Day> day;
    SeenLog seen;
    std::string path;
    // Day, time, size, modification time and path, in the order Write puts them.
    if (!NextWord(&rest, &word) || !(day = clock::ParseIsoDay(word)) || !NextWord(&rest, &word) ||
        !ParseClockTime(word, &seen.seen_at) || !NextWord(&rest, &word) || !ParseNumber(word, &seen.size) ||
        !NextWord(&rest, &word) || !ParseSigned(word, &seen.modified) || rest.empty() || !Unescaped(rest, &path)) {
      return false;
    }
    // ParseClockTime has set the time of day; the date comes from the line's first word.
    seen.seen_at.year = static_cast<int>(day->year());
    seen.seen_at.month = static_cast<int>(static_cast<unsigned>(day->month()));
    seen.seen_at.day = static_cast<int>(static_cast<unsigned>(day->day()));
    auto known = std::find_if(read_logs_.begin(), read_logs_.end(),
                              [&path](const LedgerLog& log) { return SamePath(log.path, path); });
    if (known == read_logs_.end()) {
      // Lines may come in any order, so a log first met here gets a day that is not ok() to mark
      // that its "log" line is still to come. Index removes it if none does.
      read_logs_.push_back(LedgerLog{path, clock::Day{}, std::nullopt});
      // Taken anew, since the push may have moved the vector and left the old iterator invalid.
      known = read_logs_.end() - 1;
    }
    if (known->seen) return false;
    known->seen = seen;
  } else {
    return false;
  }
  outcome->result = ReadResult::kRead;
  return true;
}

void SentLedger::Index() {
  // A log without a first day was seen only: it has no window yet.
  std::erase_if(read_logs_, [](const LedgerLog& log) { return !log.first_day.ok(); });
  // Positions are sorted instead of the chats, which stay in the file's order for Write. The sort
  // is stable, so lines of one fingerprint keep that order too, and "the first" below means the
  // first in the file.
  by_fingerprint_.resize(read_chats_.size());
  for (std::uint32_t i = 0; i < by_fingerprint_.size(); ++i) by_fingerprint_[i] = i;
  std::stable_sort(by_fingerprint_.begin(), by_fingerprint_.end(), [this](std::uint32_t a, std::uint32_t b) {
    return read_chats_[a].fingerprint < read_chats_[b].fingerprint;
  });
  // A chat listed twice (ledgers joined by hand) is one chat: a posted line
  // wins over a pending one, else the first.
  for (std::size_t i = 1; i < by_fingerprint_.size(); ++i) {
    ReadChat& before = read_chats_[by_fingerprint_[i - 1]];
    ReadChat& here = read_chats_[by_fingerprint_[i]];
    if (before.fingerprint != here.fingerprint) continue;
    if (before.state == LedgerState::kPending && here.state == LedgerState::kPosted && !before.dropped) {
      before.dropped = true;
      std::swap(by_fingerprint_[i - 1], by_fingerprint_[i]);
    } else {
      here.dropped = true;
    }
  }
}

void SentLedger::Clear() {
  read_chats_.clear();
  read_text_.clear();
  by_fingerprint_.clear();
  read_logs_.clear();
}

// A binary search over what Index sorted. Null also stands for a line that lost to its double. The
// pointer is good until the next Clear or Read.
const SentLedger::ReadChat* SentLedger::FindRead(std::uint64_t fingerprint) const {
  auto it = std::lower_bound(by_fingerprint_.begin(), by_fingerprint_.end(), fingerprint,
                             [this](std::uint32_t i, std::uint64_t fp) { return read_chats_[i].fingerprint < fp; });
  if (it == by_fingerprint_.end() || read_chats_[*it].fingerprint != fingerprint) return nullptr;
  return read_chats_[*it].dropped ? nullptr : &read_chats_[*it];
}

LedgerChat SentLedger::Unpack(const ReadChat& chat) const {
  LedgerChat out;
  out.fingerprint = chat.fingerprint;
  out.day = FromSerial(chat.day);
  out.state = chat.state;
  // Split just as ReadLine did it: two words, and what is left is the partner, blanks included.
  std::string_view tail = std::string_view(read_text_).substr(chat.text_at, chat.text_size);
  std::string_view time, message;
  NextWord(&tail, &time);
  NextWord(&tail, &message);
  // Checked when read.
  (void)Unescaped(time, &out.time);
  (void)Unescaped(message, &out.message);
  (void)Unescaped(tail, &out.partner);
  return out;
}

std::optional<LedgerChat> SentLedger::FindChat(std::uint64_t fingerprint) const {
  // The order matters: a change hides the file's line, and a drop hides it as well, so the file is
  // asked last.
  if (auto it = change_at_.find(fingerprint); it != change_at_.end()) return changes_[it->second];
  if (std::find(dropped_.begin(), dropped_.end(), fingerprint) != dropped_.end()) return std::nullopt;
  const ReadChat* chat = FindRead(fingerprint);
  if (chat == nullptr) return std::nullopt;
  return Unpack(*chat);
}

// Asked for every chat of a window: the state alone, no text unpacked.
bool SentLedger::IsPosted(std::uint64_t fingerprint) const {
  if (auto it = change_at_.find(fingerprint); it != change_at_.end()) {
    return changes_[it->second].state == LedgerState::kPosted;
  }
  const ReadChat* chat = FindRead(fingerprint);
  // The drops are searched one by one, so they come last, when the chat is known to be posted in
  // the file.
  return chat != nullptr && chat->state == LedgerState::kPosted &&
         std::find(dropped_.begin(), dropped_.end(), fingerprint) == dropped_.end();
}

void SentLedger::PutChat(const LedgerChat& chat) {
  // Putting a chat takes back an earlier drop. Otherwise Write would skip the file's line and put
  // the chat at the end instead of in its old place.
  std::erase(dropped_, chat.fingerprint);
  if (auto it = change_at_.find(chat.fingerprint); it != change_at_.end()) {
    changes_[it->second] = chat;
    return;
  }
  // The size before the push is the position the new chat gets.
  change_at_[chat.fingerprint] = changes_.size();
  changes_.push_back(chat);
}

void SentLedger::DropChange(std::size_t at) {
  // The map entry goes first, while changes_[at] still holds the fingerprint to look it up by.
  change_at_.erase(changes_[at].fingerprint);
  changes_.erase(changes_.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& [fp, index] : change_at_) {
    // The changes behind the gap have moved down by one: after dropping position 1 of three, the
    // chat at 2 is found at 1. Without this the map would point at the wrong chats.
    if (index > at) --index;
  }
}

// Both layers are handled. Taking away the change alone would let the file's line show through
// again, so a chat that was read is also noted as dropped.
void SentLedger::DropChat(std::uint64_t fingerprint) {
  if (auto it = change_at_.find(fingerprint); it != change_at_.end()) DropChange(it->second);
  if (FindRead(fingerprint) != nullptr) dropped_.push_back(fingerprint);
}

// Looks at what was read and at the run's changes; nothing comes back when neither holds a chat.
std::optional<clock::Day> SentLedger::NewestDay() const {
  std::optional<std::int32_t> newest;
  for (const ReadChat& chat : read_chats_) {
    if (!chat.dropped && (!newest || chat.day > *newest)) newest = chat.day;
  }
  for (const LedgerChat& chat : changes_) {
    if (!newest || Serial(chat.day) > *newest) newest = Serial(chat.day);
  }
  if (!newest) return std::nullopt;
  return FromSerial(*newest);
}

std::size_t SentLedger::ChatCount() const {
  std::size_t count = 0;
  for (const ReadChat& chat : read_chats_) {
    // A read chat that has a change is left out here, since changes_.size() counts it already.
    if (!chat.dropped && !change_at_.contains(chat.fingerprint) &&
        std::find(dropped_.begin(), dropped_.end(), chat.fingerprint) == dropped_.end()) {
      ++count;
    }
  }
  return count + changes_.size();
}

std::optional<LedgerLog> SentLedger::FindLog(std::string_view path) const {
  for (const LedgerLog& log : log_changes_) {
    if (SamePath(log.path, path)) return log;
  }
  for (const LedgerLog& log : read_logs_) {
    if (SamePath(log.path, path)) return log;
  }
  return std::nullopt;
}

// The change stands for the whole log: one put without `seen` also hides what the file tells was
// seen, because FindLog returns the first match entire.
void SentLedger::PutLog(const LedgerLog& log) {
  for (LedgerLog& known : log_changes_) {
    if (SamePath(known.path, log.path)) {
      known = log;
      return;
    }
  }
  log_changes_.push_back(log);
}

std::vector<LedgerLog> SentLedger::Logs() const {
  std::vector<LedgerLog> logs;
  // The file's logs keep their place and take the run's values; logs new in this run follow.
  for (const LedgerLog& log : read_logs_) logs.push_back(FindLog(log.path).value_or(log));
  for (const LedgerLog& log : log_changes_) {
    if (std::none_of(logs.begin(), logs.end(), [&log](const LedgerLog& known) { return SamePath(known.path, log.path); })) {
      logs.push_back(log);
    }
  }
  return logs;
}

// Only notes the limit. The chats stay findable and counted until Write leaves them out of its
// text, and a second call replaces the first limit.
void SentLedger::DropChatsBefore(clock::Day limit) { drop_before_ = limit; }

void SentLedger::Write(const std::function<void(std::string_view)>& out) const {
  out(kComment);
  out("format " + std::to_string(kLedgerFormat) + std::string(kLineEnd));
  const std::vector<LedgerLog> logs = Logs();
  // A chat is dropped only when it is older than the limit and than every
  // log's window: no run can meet it again.
  std::optional<std::int32_t> drop_before;
  if (drop_before_) {
    drop_before = Serial(*drop_before_);
    // The earliest day wins. With a limit of 2026-06-14 and logs from 2026-06-10 and 2026-05-01,
    // only chats before 2026-05-01 go.
    for (const LedgerLog& log : logs) drop_before = std::min(*drop_before, Serial(log.first_day));
  }
  for (const LedgerLog& log : logs) {
    out("log " + clock::IsoDayText(log.first_day) + " " + Escaped(log.path, false) + std::string(kLineEnd));
  }
  for (const LedgerLog& log : logs) {
    if (!log.seen) continue;
    const SeenLog& seen = *log.seen;
    const clock::Day day = clock::DayOf(seen.seen_at);
    out("seen " + clock::IsoDayText(day) + " " + std::string(clock::TimeText(seen.seen_at).view()) + " " + std::to_string(seen.size) + " " +
        std::to_string(seen.modified) + " " + Escaped(log.path, false) + std::string(kLineEnd));
  }
  // The file's own order, then the run's new chats; a changed chat keeps its place.
  std::string buffer;
  // Hands lines on in pieces of about 64 KiB, so that `out` is neither called for each chat nor
  // given one huge text.
  auto flush = [&buffer, &out](bool always) {
    if (always || buffer.size() >= 64 * 1024) {
      if (!buffer.empty()) out(buffer);
      buffer.clear();
    }
  };
  // Marks the changes written in the place of their old line, so that the second loop adds only
  // the new ones.
  std::vector<bool> written(changes_.size(), false);
  for (const ReadChat& chat : read_chats_) {
    if (chat.dropped || std::find(dropped_.begin(), dropped_.end(), chat.fingerprint) != dropped_.end()) continue;
    if (auto it = change_at_.find(chat.fingerprint); it != change_at_.end()) {
      const LedgerChat& changed = changes_[it->second];
      written[it->second] = true;
      if (drop_before && Serial(changed.day) < *drop_before) continue;
      AppendChatLine(buffer, Serial(changed.day), changed.fingerprint, changed.state, ChatTail(changed));
    } else {
      if (drop_before && chat.day < *drop_before) continue;
      // The stored tail is escaped already; passing it through Escaped again would turn "%25" into
      // "%2525".
      AppendChatLine(buffer, chat.day, chat.fingerprint, chat.state,
                     std::string_view(read_text_).substr(chat.text_at, chat.text_size));
    }
    flush(false);
  }
  for (std::size_t i = 0; i < changes_.size(); ++i) {
    const LedgerChat& chat = changes_[i];
    if (written[i] || (drop_before && Serial(chat.day) < *drop_before)) continue;
    AppendChatLine(buffer, Serial(chat.day), chat.fingerprint, chat.state, ChatTail(chat));
    flush(false);
  }
  // The last piece is mostly below the size that triggers a flush and would be lost without this.
  flush(true);
}

}  // namespace wfy::run
