/*
 * Checks chat fingerprints against fixed values and against each other, then their text form in
 * both directions. Lines go through Add and EndLine, and Value is read after an EndLine, when no
 * word is left half filled.
 */
#include "run/chat_fingerprint.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace wfy::run {
namespace {

std::uint64_t FingerprintOf(const std::vector<std::string>& lines) {
  ChatFingerprint fingerprint;
  for (const std::string& line : lines) {
    fingerprint.Add(line);
    fingerprint.EndLine();
  }
  return fingerprint.Value();
}

// The ledger keeps fingerprints in a file that every build reads: the values
// must not change between builds, systems or versions.
TEST(ChatFingerprint, IsTheSameInEveryBuild) {
  // No lines and one empty line need different values: ending an empty line still mixes in a zero
  // word and a zero length. The last case passes its size, 5, because the zero byte inside would
  // otherwise end the string.
  const struct {
    std::vector<std::string> lines;
    const char* text;
  } kCases[] = {
      {{}, "7acdbb98b1344213"},
      {{""}, "ba1dc8d5c4fdd479"},
      {{"--- 14/06 09:15 Chat with: Pavel Orlov, 2:5020/1234.0", "[Pavel Orlov]", "hello"}, "407f33371a8847a4"},
      {{std::string("a\0b\x1A\xFF", 5)}, "49cad64a3ee2d12f"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, FingerprintText(FingerprintOf(c.lines)));
  }
}

TEST(ChatFingerprint, WhereALineIsCutMakesNoDifference) {
  const std::string line = "Could you check the outbound for 2:5020/1234? It failed twice.";
  const std::uint64_t whole = FingerprintOf({"header", line, "end"});
  // The pieces are [0, cut), [cut, second) and the rest, and some are empty. With cut 3 and second
  // 8, the second piece fills the word that the first began; other cuts leave a word open across
  // two calls. The line has 62 bytes, so its own last word is partial too.
  for (std::size_t cut = 0; cut <= line.size(); ++cut) {
    for (std::size_t second = cut; second <= line.size(); second += 5) {
      SCOPED_TRACE(std::to_string(cut) + ", " + std::to_string(second));
      ChatFingerprint pieces;
      pieces.Add("header");
      pieces.EndLine();
      pieces.Add(line.substr(0, cut));
      pieces.Add(line.substr(cut, second - cut));
      pieces.Add(line.substr(second));
      pieces.EndLine();
      pieces.Add("end");
      pieces.EndLine();
      EXPECT_EQ(whole, pieces.Value());
    }
  }
}

TEST(ChatFingerprint, WhereLinesEndCounts) {
  // "abc" and "abc" with a zero byte fill up to the same word, so only the lengths 3 and 4 tell
  // them apart.
  const std::vector<std::vector<std::string>> kChats = {
      {"abc"},          {"ab", "c"},       {"a", "bc"},          {"abc", ""},         {"", "abc"},
      {"abcdefgh"},     {"abcdefg", "h"},  {"abcdefgh", ""},     {"abcdefghi"},       {std::string("abc\0", 4)},
      {"abcdefg\x08"},  {"abcdefg", ""},   {"", ""},             {""},                {},
  };
  std::set<std::uint64_t> seen;
  for (const auto& chat : kChats) EXPECT_TRUE(seen.insert(FingerprintOf(chat)).second) << chat.size();
}

TEST(FingerprintText, SixteenLowercaseDigitsAndBack) {
  EXPECT_EQ("0000000000000000", FingerprintText(0));
  EXPECT_EQ("fedcba9876543210", FingerprintText(0xFEDCBA9876543210ull));
  std::uint64_t value = 0;
  ASSERT_TRUE(ParseFingerprint("fedcba9876543210", &value));
  EXPECT_EQ(0xFEDCBA9876543210ull, value);
  // The last two have the right length, 16, and fail on a character: a "g" at the end, a space at
  // the start.
  for (const char* text : {"", "fedcba987654321", "fedcba98765432100", "FEDCBA9876543210", "fedcba987654321g",
                           " edcba9876543210"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseFingerprint(text, &value));
  }
}

}  // namespace
}  // namespace wfy::run
