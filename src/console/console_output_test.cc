/*
 * Checks both forms of the glyph table and the recognition of UTF-8 names. Control bytes are
 * tested on both tables, the bytes above 127 on each by itself, since there the two must differ.
 */
#include "console/console_output.h"

#include <gtest/gtest.h>

#include <string>

#include "support/cp866_tables.h"

namespace wfy::console {
namespace {

// Needs no code page tables even for UTF-8: bytes below 128 must come out the same without them.
TEST(GlyphTable, ControlBytesShowAsQuestionMarks) {
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "pass-through");
    GlyphTable glyphs = GlyphTable::For(utf8);
    for (int byte = 0; byte < 32; ++byte) EXPECT_EQ("?", glyphs.Glyph(static_cast<unsigned char>(byte))) << byte;
    EXPECT_EQ("?", glyphs.Glyph(127));
    EXPECT_EQ(" ", glyphs.Glyph(' '));
    EXPECT_EQ("~", glyphs.Glyph('~'));
    std::string out;
    // Only the escape byte is replaced, which leaves "[2J" as harmless text instead of a
    // clear-screen sequence. CR, LF and BEL give one "?" each.
    glyphs.Append("a\x1b[2Jb\r\n\x07", &out);
    EXPECT_EQ("a?[2Jb???", out);
  }
}

TEST(GlyphTable, PassThroughKeepsCodePageBytes) {
  GlyphTable glyphs = GlyphTable::PassThrough();
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(std::string(1, static_cast<char>(byte)), glyphs.Glyph(static_cast<unsigned char>(byte)));
  }
}

TEST(GlyphTable, Utf8ConvertsCodePage866) {
  // Without these tables every byte above 127 shows as "?", so the expected characters could not
  // appear.
  if (!support::SystemHasCp866Tables()) GTEST_SKIP() << "the system has no code page 866 tables";
  const struct {
    const char* name;
    unsigned char byte;
    std::string utf8;
  } kCases[] = {
      {"box vertical U+2502", 0xB3, "\xE2\x94\x82"},
      {"capital IO U+0401", 0xF0, "\xD0\x81"},
      {"capital A U+0410", 0x80, "\xD0\x90"},
      {"small ya U+044F", 0xEF, "\xD1\x8F"},
      {"no-break space U+00A0", 0xFF, "\xC2\xA0"},
      {"ASCII stays", 'A', "A"},
  };
  GlyphTable glyphs = GlyphTable::Utf8();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, glyphs.Glyph(c.byte));
  }
}

// ANSI_X3.4-1968 is the name glibc gives the character set of the plain C locale; it must not pass
// for UTF-8, nor may an empty name.
TEST(IsUtf8Codeset, KnowsTheSpellings) {
  const struct {
    const char* codeset;
    bool utf8;
  } kCases[] = {{"UTF-8", true},         {"utf8", true},       {"UTF8", true},   {"utf-8", true},
                {"ANSI_X3.4-1968", false}, {"ISO-8859-5", false}, {"CP866", false}, {"", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.codeset);
    EXPECT_EQ(c.utf8, IsUtf8Codeset(c.codeset));
  }
}

}  // namespace
}  // namespace wfy::console
