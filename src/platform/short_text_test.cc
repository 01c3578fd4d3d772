/*
 * Pins down how a ShortText cuts at 255 bytes, keeps and compares raw bytes, and takes substrings
 * by zero-based offset.
 */
#include "platform/short_text.h"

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
  ShortText line = "Searching for " + path + "... ";
  // The prefix takes 14 bytes, so 255 - 14 = 241 of the 250 path bytes fit and the dots are lost.
  ASSERT_EQ(255u, line.size());
  EXPECT_EQ("Searching for " + std::string(241, 'p'), line.str());

  ShortText grown(std::string(254, 'a'));
  grown += "bcd";
  EXPECT_EQ(std::string(254, 'a') + "b", grown.str());
  grown.Push('z');
  EXPECT_EQ(255u, grown.size());
}

TEST(ShortText, KeepsEveryByteValue) {
  // The explicit length is needed because a plain C string would end at the leading zero byte.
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
  // The text has 9 bytes, so offset 9 is the first past the end.
  EXPECT_TRUE(text.Sub(9).empty());
  EXPECT_TRUE(text.Sub(40, 5).empty());
}

}  // namespace
}  // namespace wfy
