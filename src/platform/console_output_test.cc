/*
 * Checks the glyph tables, the codeset and locale questions and the descriptor sink against fixed
 * expectations. The conversion cases are skipped on a host whose iconv lacks code page 866. The
 * locale cases pass in their own environment lookup, so the variables of the real environment do
 * not influence them. The sink is exercised through a pipe, first open and then closed.
 */
#include "platform/console_output.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/io_failure.h"

namespace wfy::platform {
namespace {

TEST(GlyphTable, ControlBytesShowAsQuestionMarks) {
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "pass-through");
    GlyphTable glyphs = GlyphTable::For(utf8);
    for (int byte = 0; byte < 32; ++byte) EXPECT_EQ("?", glyphs.Glyph(static_cast<unsigned char>(byte))) << byte;
    EXPECT_EQ("?", glyphs.Glyph(127));
    EXPECT_EQ(" ", glyphs.Glyph(' '));
    EXPECT_EQ("~", glyphs.Glyph('~'));
    std::string out;
    glyphs.Append("a\x1b[2Jb\r\n\x07", &out);
    // ESC, CR, LF and BEL each become one "?"; without its ESC, "[2J" is ordinary text and stays.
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
  // Without a converter Utf8() gives "?" for the upper bytes, and these cases would fail for a
  // reason that lies in the host.
  if (!HasCp866Converter()) GTEST_SKIP() << "iconv has no code page 866 here";
  // The cases cover results of different lengths: 0xB3 becomes three bytes, 0x80 two and "A" stays
  // one.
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

TEST(IsUtf8Codeset, KnowsTheSpellings) {
  // The accepted names differ only in hyphen and letter case; the empty name must not count as
  // UTF-8.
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

#ifndef _WIN32  // locales and file descriptors are the POSIX host's
// Locales named here are not installed anywhere ("xx_XX"), so the name of
// the variable decides; the first non-empty variable is the one that counts.
TEST(LocaleUsesUtf8Posix, FallsBackToTheVariablesTextWhenTheLocaleIsMissing) {
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    bool utf8;
  } kCases[] = {
      {"LC_ALL names UTF-8", {{"LC_ALL", "xx_XX.UTF-8"}}, true},
      {"LC_CTYPE spelled utf8", {{"LC_CTYPE", "xx_XX.utf8"}}, true},
      {"LANG with a modifier", {{"LANG", "xx_XX.Utf-8@euro"}}, true},
      {"another codeset", {{"LANG", "xx_XX.ISO-8859-5"}}, false},
      {"no codeset", {{"LANG", "xx_XX"}}, false},
      {"empty LC_ALL is skipped", {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "xx_XX.UTF-8"}}, true},
      {"LC_ALL wins over LANG", {{"LC_ALL", "C"}, {"LANG", "xx_XX.UTF-8"}}, false},
      {"LC_CTYPE wins over LANG", {{"LC_CTYPE", "xx_XX.KOI8-R"}, {"LANG", "xx_XX.UTF-8"}}, false},
      {"nothing set", {}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The pointers returned point into the case's own map, which outlives the call; a missing name
    // gives null, as getenv does.
    EnvironmentLookup lookup = [&c](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(c.utf8, LocaleUsesUtf8(lookup));
  }
}

TEST(DescriptorSinkPosix, WritesAllBytesAndThrowsOnFailure) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  // Five bytes fit in a pipe's buffer, so the write finishes before anyone reads.
  DescriptorSink(ends[1], "standard output")("hello");
  char buffer[16];
  ASSERT_EQ(5, ::read(ends[0], buffer, sizeof buffer));
  EXPECT_EQ("hello", std::string(buffer, 5));
  ::close(ends[0]);
  ::close(ends[1]);
  try {
    // The write end itself is closed, so the write fails with EBADF rather than EPIPE and raises
    // no SIGPIPE. This holds as long as nothing has opened a descriptor that reuses the number.
    DescriptorSink(ends[1], "standard output")("x");
    FAIL() << "no IoFailure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(DosError::kFileNotOpen, failure.code);
    EXPECT_EQ("writing", failure.operation);
    EXPECT_EQ("standard output", failure.path);
  }
}
#endif

}  // namespace
}  // namespace wfy::platform
