#include "text/ascii_text.h"

#include <gtest/gtest.h>

namespace wfy::text {
namespace {

TEST(TabsToSpaces, ReplacesEveryTab) {
  EXPECT_EQ(ShortText(" a  b "), TabsToSpaces("\ta\t\tb "));
  EXPECT_EQ(ShortText(""), TabsToSpaces(""));
}

TEST(UpperText, FoldsAsciiLettersOnly) {
  // 0xA0 and 0x80 are the small and capital Cyrillic "a" in code page 866;
  // "`" and "{" sit just outside "a" to "z".
  EXPECT_EQ(ShortText("SYSOP_1 [Z]`{\xA0\x80}"), UpperText("SysOp_1 [z]`{\xA0\x80}"));
}

TEST(TrimBlanks, RemovesOuterBlanksOnly) {
  const struct {
    const char* text;
    const char* leading_trimmed;
    const char* trimmed;
  } kCases[] = {
      {"  a b  ", "a b  ", "a b"},
      {"a", "a", "a"},
      {"   ", "", ""},
      {"", "", ""},
      {"\ta ", "\ta ", "\ta"},  // only blanks count
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ShortText leading = c.text;
    TrimLeadingBlanks(leading);
    EXPECT_EQ(ShortText(c.leading_trimmed), leading);
    ShortText both = c.text;
    TrimBlanks(both);
    EXPECT_EQ(ShortText(c.trimmed), both);
  }
}

}  // namespace
}  // namespace wfy::text
