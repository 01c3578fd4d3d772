/*
 * Works out from a raw chat log which chats should be posted, and reads posted messages back into
 * the same ModelChat form so that the two can be compared. The log is split into lines first; one
 * forward pass then picks the chats of the wanted day and cuts their text into body lines. Partner
 * names come from run::ExtractChatPartner, while the other rules are written out here.
 */
#include "support/chat_log_model.h"

#include <algorithm>
#include <cstddef>

#include "netmail/msg_header.h"
#include "run/chat_log_pass.h"

namespace wfy::support {

std::vector<std::string> DosTextLines(std::string_view bytes) {
  // An end mark cuts the log only when no text follows it: "a\r\n\x1A" gives the line "a", while
  // "a\r\n\x1Ab" gives "a" and "b", the mark being stripped from the line's start below.
  std::size_t last_text = bytes.find_last_not_of("\x1A\r\n");
  last_text = last_text == std::string_view::npos ? 0 : last_text + 1;
  bytes = bytes.substr(0, bytes.find('\x1A', last_text));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    line.remove_prefix(std::min(line.find_first_not_of('\x1A'), line.size()));
    lines.emplace_back(line);
    at = end + 1;
    // CR LF ends one line, but LF CR ends two, the second one empty.
    if (end < bytes.size() && bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}

// Even an empty line yields one piece, so element 0 always exists; 600 bytes yield 255, 255 and
// 90.
std::vector<std::string> BodyLinesOf(std::string_view line) {
  std::string shown(line);
  for (char& c : shown) {
    if (c == '\0') c = '?';
  }
  std::vector<std::string> pieces;
  std::size_t at = 0;
  do {
    pieces.push_back(shown.substr(at, 255));
    at += 255;
  } while (at < shown.size());
  return pieces;
}

namespace {

class Model {
 public:
  Model(std::string_view log, std::string_view sysop, std::string_view marker, std::string_view ignore_suffix)
      : lines_(DosTextLines(log)), sysop_(sysop), marker_(marker), suffix_(ignore_suffix) {}

  std::vector<ModelChat> Posted(std::string_view day) {
    std::vector<ModelChat> posted;
    while (i_ < lines_.size()) {
      // Headers are read as every line of the scan is: their first 255 bytes.
      const std::string header = lines_[i_++].substr(0, 255);
      if (!header.starts_with("---") || header.ends_with(suffix_)) continue;
      if (i_ == lines_.size()) break;  // a header on the last line
      // The length check keeps substr from throwing on a short line; in "--- 14/06 11:11" the day
      // starts at offset 4.
      if (header.size() < 9 || header.substr(4, 5) != day) continue;
      ShortText name, address;
      run::ExtractChatPartner(header, ShortText(marker_), name, address);
      if (name.view() == sysop_) continue;
      // The "---" line stays unread, so the loop tries it as the next header.
      if (Separator()) continue;  // an empty chat
      const std::string first = lines_[i_++].substr(0, 255);
      std::vector<std::string> body;
      bool qualifies = true;
      if (first.starts_with("[" + name.str())) {
        while (i_ < lines_.size() && !Separator()) {
          if (lines_[i_].starts_with("[")) {
            ++i_;
            // Text after the second bracket line drops the chat; notes and empty lines up to "---"
            // or the log's end keep it, with the body gathered so far.
            qualifies = ContentTest("---");
            break;
          }
          Append(lines_[i_++], body);
        }
      } else {
        // The first line is already consumed and the bracket line found here is too, so neither
        // reaches the body; later bracket lines do.
        qualifies = ContentTest("[");
        while (qualifies && i_ < lines_.size() && !Separator()) Append(lines_[i_++], body);
      }
      // The header field holds 35 characters.
      if (qualifies) posted.push_back({BodyLinesOf(name.view())[0].substr(0, 35), body});
    }
    return posted;
  }

 private:
  bool Separator() const { return lines_[i_].starts_with("---"); }

  static void Append(const std::string& line, std::vector<std::string>& body) {
    for (std::string& piece : BodyLinesOf(line)) body.push_back(std::move(piece));
  }

  // The first line that is neither empty nor a note must begin with
  // `end_marker`; the log's end qualifies; a "---" line decides unread.
  bool ContentTest(std::string_view end_marker) {
    for (;;) {
      if (i_ == lines_.size()) return true;
      if (Separator()) return end_marker == "---";
      const std::string& line = lines_[i_++];
      if (line.empty() || line.starts_with(" *")) continue;
      return line.starts_with(end_marker);
    }
  }

  std::vector<std::string> lines_;
  // Shared by the scan and its helpers and never reset, so a Model serves one pass.
  std::size_t i_ = 0;
  std::string sysop_;
  std::string marker_;
  std::string suffix_;
};

}  // namespace

std::vector<ModelChat> ModelPostedChats(std::string_view log, std::string_view day, std::string_view sysop,
                                        std::string_view marker, std::string_view ignore_suffix) {
  return Model(log, sysop, marker, ignore_suffix).Posted(day);
}

ModelChat ReadChatMessage(std::string_view bytes) {
  ModelChat chat;
  const std::string_view from = bytes.substr(0, 36);
  chat.name = std::string(from.substr(0, from.find('\0')));
  std::vector<std::string> lines;
  std::string_view text = bytes.size() > netmail::kMsgHeaderSize ? bytes.substr(netmail::kMsgHeaderSize) : "";
  // Bytes after the last CR LF are dropped.
  for (std::size_t end = text.find("\r\n"); end != std::string_view::npos; end = text.find("\r\n")) {
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  // Kludge lines, an empty line, the body, an empty line and the tear line.
  std::size_t at = 0;
  while (at < lines.size() && lines[at].starts_with("\x01")) ++at;
  // With two kludge lines, five lines in all give an empty body and six give one line; fewer than
  // five leave it empty.
  if (lines.size() >= at + 3) chat.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1, lines.end() - 2);
  return chat;
}

}  // namespace wfy::support
