// Chat logs as real nodes leave them: chats cut short without their end line,
// lost bracket lines, lines run together, line noise, long lines, LF line
// ends from a Unix tool and lines appended after an editor's end mark. Every
// chat the rules post is posted once, under its own name, with its own text
// only, and nothing else is posted.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/chat_log_model.h"
#include "support/node_fixture.h"

namespace wfy {
namespace {

using support::FakeNode;
using support::ModelChat;

constexpr const char* kSysop = "Sergey Sysop";
constexpr const char* kDay = "14/06";

enum class Kind { kHeader, kEnd, kBracket, kNote, kEmpty, kText };

struct Line {
  Kind kind;
  int chat;
  std::string text;
  std::string end = "\r\n";
};

// Every text line carries its chat's mark; generated text never begins with
// "---", "[" or " *".
std::string Mark(int chat) { return "#c" + std::to_string(chat) + "#"; }

class LogGenerator {
 public:
  explicit LogGenerator(std::uint32_t seed) : random_(seed) {}

  std::string Generate() {
    std::vector<Line> lines;
    const int chats = Between(3, 25);
    for (int chat = 0; chat < chats; ++chat) AddChat(chat, lines);
    Mutate(lines);
    std::string bytes;
    for (const Line& line : lines) bytes += line.text + line.end;
    if (Chance(0.2)) bytes += std::string(static_cast<std::size_t>(Between(1, 3)), '\x1A');  // the end mark DOS editors leave
    return bytes;
  }

  const std::map<int, std::string>& names() const { return names_; }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }

  std::string Text(int chat) {
    static const char* const kWords[] = {"hello", "the", "nodelist", "failed", "twice", "outbound", "echo", "mail"};
    std::string text = kWords[Between(0, 7)];
    for (int i = Between(0, 5); i > 0; --i) text += std::string(" ") + kWords[Between(0, 7)];
    return text + " " + Mark(chat);
  }

  void AddText(int chat, std::vector<Line>& lines) {
    for (int i = Between(1, 4); i > 0; --i) lines.push_back({Kind::kText, chat, Text(chat)});
  }

  void AddChat(int chat, std::vector<Line>& lines) {
    const std::string day = Chance(0.75) ? kDay : "13/06";
    const std::string name = Chance(0.05) ? kSysop : "Caller " + std::to_string(chat);
    names_[chat] = name;
    const std::string time = std::to_string(10 + chat % 10) + ":" + std::to_string(10 + chat % 50);
    lines.push_back({Kind::kHeader, chat, "--- " + day + " " + time + " Chat with: " + name + ", 2:5020/" +
                                              std::to_string(chat + 1)});
    switch (Between(0, 5)) {
      case 0:  // direct: the sysop and the caller take turns
        lines.push_back({Kind::kNote, chat, " * Chat requested by " + name});
        if (Chance(0.5)) lines.push_back({Kind::kEmpty, chat, ""});
        for (int turn = Between(1, 4); turn > 0; --turn) {
          lines.push_back({Kind::kBracket, chat, "[" + (turn % 2 ? std::string(kSysop) : name) + "]"});
          AddText(chat, lines);
        }
        break;
      case 1:  // buffered, never answered
      case 2:  // buffered, then the sysop came: notes only, or an answer
        lines.push_back({Kind::kBracket, chat, "[" + name + "]"});
        AddText(chat, lines);
        if (lines.back().chat == chat && Chance(0.6)) {
          lines.push_back({Kind::kBracket, chat, std::string("[") + kSysop + "]"});
          if (Chance(0.5)) {
            lines.push_back({Kind::kNote, chat, " * Sysop is not available"});
            lines.push_back({Kind::kEmpty, chat, ""});
          } else {
            AddText(chat, lines);
          }
        }
        break;
      case 3:  // nobody typed
        break;
      case 4:  // notes only
        lines.push_back({Kind::kNote, chat, " * Chat requested by " + name});
        lines.push_back({Kind::kNote, chat, " * Sysop is not available"});
        break;
      case 5:  // the sysop's own text first: left out
        lines.push_back({Kind::kNote, chat, " * Chat started"});
        AddText(chat, lines);
        break;
    }
    lines.push_back({Kind::kEnd, chat, "--- " + day + " " + time + " end of chat"});
  }

  void Mutate(std::vector<Line>& lines) {
    std::vector<Line> out;
    for (Line& line : lines) {
      if ((line.kind == Kind::kEnd && Chance(0.2)) || (line.kind == Kind::kBracket && Chance(0.1))) continue;
      if (line.kind == Kind::kText) {
        if (Chance(0.08)) InsertByte(line.text, '\x1A');
        if (Chance(0.08)) InsertByte(line.text, '\0');
        if (Chance(0.03)) line.text = LongText(line.chat);
        // Two text lines of one chat run together.
        if (!out.empty() && out.back().kind == Kind::kText && out.back().chat == line.chat && Chance(0.1)) {
          out.back().text += line.text;
          continue;
        }
      }
      if (Chance(0.05)) line.end = "\r";
      else if (Chance(0.1)) line.end = "\n";
      else if (Chance(0.02)) line.end = "\n\r";  // LF CR: an empty line after it
      // A program appended this line after the end mark an editor left.
      if (Chance(0.04)) line.text.insert(0, static_cast<std::size_t>(Between(1, 3)), '\x1A');
      out.push_back(std::move(line));
    }
    if (!out.empty() && Chance(0.3)) out.back().end.clear();
    lines = std::move(out);
  }

  // At a blank or at the end, never inside the mark.
  void InsertByte(std::string& text, char byte) {
    std::size_t at = Chance(0.5) ? text.size() : text.find(' ');
    text.insert(at == std::string::npos ? text.size() : at, 1, byte);
  }

  std::string LongText(int chat) {
    std::string text = "long";
    const auto length = static_cast<std::size_t>(Between(256, 2000));
    while (text.size() < length) text += " " + Mark(chat);
    return text.substr(0, length);
  }

  std::mt19937 random_;
  std::map<int, std::string> names_;
};

// The chats whose complete marks a text holds.
std::set<int> MarksIn(const std::string& text) {
  std::set<int> chats;
  for (std::size_t at = text.find("#c"); at != std::string::npos; at = text.find("#c", at + 1)) {
    std::size_t end = text.find('#', at + 2);
    if (end == std::string::npos || end == at + 2) continue;
    const std::string digits = text.substr(at + 2, end - at - 2);
    if (digits.find_first_not_of("0123456789") == std::string::npos) chats.insert(std::stoi(digits));
  }
  return chats;
}

// The messages of a run, in number order.
std::vector<ModelChat> PostedBy(const FakeNode& node) {
  std::vector<ModelChat> posted;
  for (std::size_t n = 1; node.fs.Has("C:\\TMAIL\\NETMAIL\\" + std::to_string(n) + ".msg"); ++n) {
    posted.push_back(support::ReadChatMessage(node.fs.Contents("C:\\TMAIL\\NETMAIL\\" + std::to_string(n) + ".msg")));
  }
  return posted;
}

TEST(ChatConservation, EveryChatTheRulesPostIsPostedOnceWithOnlyItsOwnText) {
  int posted_chats = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    LogGenerator generator(seed);
    const std::string log = generator.Generate();
    FakeNode node({std::string("SysOp ") + kSysop, "Mail_In C:\\TMAIL\\NETMAIL", "Address 2:5020/1",
                   "Chat_Log CHAT.LOG"});
    node.fs.AddFile("C:\\TMAIL\\CHAT.LOG", log);
    ASSERT_EQ(0, node.Run({"C:\\TMAIL\\T-MAIL.CTL", kDay}));

    const std::vector<ModelChat> posted = PostedBy(node);
    EXPECT_EQ(posted.size(), node.fs.FilesIn("C:\\TMAIL\\NETMAIL").size()) << "numbers run from 1 without a gap";
    const std::vector<ModelChat> expected =
        support::ModelPostedChats(log, kDay, kSysop, support::kPartnerMarker, support::kIgnoreSuffix);
    EXPECT_EQ(expected, posted);

    // Without the model: each message holds the marks of one chat only, is
    // from that chat's caller, and no chat comes twice.
    std::set<int> seen;
    for (const ModelChat& message : posted) {
      std::set<int> marks;
      for (const std::string& line : message.body) marks.merge(MarksIn(line));
      ASSERT_LE(marks.size(), 1u) << message.name;
      if (marks.empty()) continue;
      const int chat = *marks.begin();
      EXPECT_EQ(generator.names().at(chat), message.name);
      EXPECT_TRUE(seen.insert(chat).second) << "chat " << chat << " posted twice";
    }
    posted_chats += static_cast<int>(posted.size());
  }
  // The generator must reach the posting rules, not only the dropping ones.
  EXPECT_GT(posted_chats, 1000);
}

// A catch-up run over both days posts what the two day runs post, each chat
// once, but for the log's last chat when nothing ends it (it waits); a second
// run posts nothing.
TEST(ChatConservation, ACatchUpRunPostsWhatTheDayRunsPost) {
  int compared = 0;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    LogGenerator generator(seed);
    const std::string log = generator.Generate();
    auto node = [&log] {
      auto made = std::make_unique<FakeNode>(std::vector<std::string>{
          std::string("SysOp ") + kSysop, "Mail_In C:\\TMAIL\\NETMAIL", "Address 2:5020/1", "Chat_Log CHAT.LOG"});
      made->clock.Set({2026, 6, 15, 0, 15, 0});
      made->fs.SetNow({2026, 6, 15, 0, 10, 0});
      made->fs.AddFile("C:\\TMAIL\\CHAT.LOG", log);
      return made;
    };
    std::multiset<std::pair<std::string, std::vector<std::string>>> by_day;
    for (const char* day : {"13/06", "14/06"}) {
      auto day_run = node();
      ASSERT_EQ(0, day_run->Run({"C:\\TMAIL\\T-MAIL.CTL", day}));
      for (const ModelChat& chat : PostedBy(*day_run)) by_day.insert({chat.name, chat.body});
    }
    auto catch_up = node();
    catch_up->fs.AddFile("C:\\TMAIL\\WFYSENT.DAT", "format 1\r\nlog 2026-06-13 CHAT.LOG\r\n");
    ASSERT_EQ(0, catch_up->Run({"C:\\TMAIL\\T-MAIL.CTL", "new"}));
    std::multiset<std::pair<std::string, std::vector<std::string>>> caught;
    for (const ModelChat& chat : PostedBy(*catch_up)) caught.insert({chat.name, chat.body});
    // The chats of the catch-up run are among the day runs', each once.
    std::multiset<std::pair<std::string, std::vector<std::string>>> missing = by_day;
    for (const auto& chat : caught) {
      auto it = missing.find(chat);
      ASSERT_NE(missing.end(), it) << chat.first;
      missing.erase(it);
    }
    const bool waits = catch_up->Log().find(", waiting: 1, ") != std::string::npos;
    EXPECT_LE(missing.size(), waits ? 1u : 0u);
    compared += static_cast<int>(caught.size());

    const std::size_t messages = catch_up->fs.FilesIn("C:\\TMAIL\\NETMAIL").size();
    ASSERT_EQ(0, catch_up->Run({"C:\\TMAIL\\T-MAIL.CTL", "new"}));
    EXPECT_EQ(messages, catch_up->fs.FilesIn("C:\\TMAIL\\NETMAIL").size()) << "a second run posts nothing";
  }
  EXPECT_GT(compared, 500);
}

}  // namespace
}  // namespace wfy
