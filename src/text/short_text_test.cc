/*
 * Checks the 255-byte limit of ShortText on construction, concatenation and Push, and the mark
 * that remembers lost bytes. The earlier tests compare bytes and sizes; the table test at the end
 * follows cut() into the texts made from others. Equality ignores the mark, so cut() needs
 * expectations of its own.
 */
#include "text/short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace wfy {
namespace {

TEST(ShortText, KeepsFirst255BytesOnAssignment) {
  ShortText text(std::string(300, 'x') + "tail");
  EXPECT_EQ(255u, text.size());
  EXPECT_EQ(std::string(255, 'x'), text.str());
}

TEST(ShortText, ConcatenationCutsWhereADosStringDoes) {
  ShortText path(std::string(250, 'p'));
  // The words in front take 14 bytes, so 241 of the 250 path bytes fit and the dots are lost
  // altogether.
  ShortText line = "Searching for " + path + "... ";
  ASSERT_EQ(255u, line.size());
  EXPECT_EQ("Searching for " + std::string(241, 'p'), line.str());

  ShortText grown(std::string(254, 'a'));
  grown += "bcd";
  EXPECT_EQ(std::string(254, 'a') + "b", grown.str());
  grown.Push('z');
  EXPECT_EQ(255u, grown.size());
}

TEST(ShortText, KeepsEveryByteValue) {
  // The length is given because the first byte is NUL, where a plain literal would end.
  ShortText text(std::string("\0\xB3\xF0\x1A", 4));
  ASSERT_EQ(4u, text.size());
  EXPECT_EQ(0xB3, text[1]);
  EXPECT_EQ(ShortText(std::string("\0\xB3", 2)), text.Sub(0, 2));
  EXPECT_FALSE(ShortText("abc") == ShortText("ABC"));
}

TEST(ShortText, SubPastTheEndIsEmpty) {
  ShortText text("--- 05/03");
  EXPECT_EQ(ShortText("05/03"), text.Sub(4, 5));
  EXPECT_EQ(ShortText("05/0"), ShortText("--- 05/0").Sub(4, 5));
  // The text has 9 bytes, so 9 is the first position past its end.
  EXPECT_TRUE(text.Sub(9).empty());
  EXPECT_TRUE(text.Sub(40, 5).empty());
}

}  // namespace
}  // namespace wfy

namespace wfy {
namespace {

TEST(ShortText, RemembersLostBytesThroughEveryDerivedText) {
  // With 250 bytes here, the ten of "\10000.msg" make 260 and set the mark; the five of "\1.ms"
  // end exactly at 255 and do not.
  const std::string long_folder(250, 'p');
  const struct {
    const char* name;
    ShortText text;
    bool cut;
  } kCases[] = {
      {"fits", ShortText(std::string(255, 'x')), false},
      {"assigned too long", ShortText(std::string(256, 'x')), true},
      {"concatenated past 255", ShortText(long_folder) + "\\10000.msg", true},
      {"concatenated up to 255", ShortText(long_folder) + "\\1.ms", false},
      {"part of a cut text", (ShortText(long_folder) + "\\10000.msg").Sub(0, 3), true},
      {"joined to a cut text", ShortText("C:") + ShortText(std::string(300, 'x')).Sub(0, 5), true},
      {"pushed past 255", [] {
         ShortText t(std::string(255, 'x'));
         t.Push('\\');
         return t;
       }(), true},
      {"cleared", [] {
         ShortText t(std::string(300, 'x'));
         t.Clear();
         return t;
       }(), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.cut, c.text.cut());
    EXPECT_LE(c.text.size(), ShortText::kMaxLength);
  }
  // The mark does not change what the text is.
  EXPECT_EQ(ShortText(std::string(255, 'x')), ShortText(std::string(256, 'x')));
}

}  // namespace
}  // namespace wfy
