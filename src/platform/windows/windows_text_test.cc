/*
 * Checks the conversions against fixed pairs of bytes and UTF-16 text, including what narrowing
 * does with characters the code page lacks.
 */
#include "platform/windows/windows_text.h"

#include <gtest/gtest.h>

namespace wfy::platform {
namespace {

TEST(WindowsTextWindows, Cp866BytesAndUtf16MeetBothWays) {
  const struct {
    const char* name;
    std::string bytes;
    std::wstring wide;
  } kCases[] = {
      {"ASCII path", "C:\\TMAIL\\T-MAIL.CTL", L"C:\\TMAIL\\T-MAIL.CTL"},
      {"Cyrillic folder", "C:\\\x8F\xAE\xE7\xE2\xA0", L"C:\\\u041F\u043E\u0447\u0442\u0430"},
      {"box line and the last letters", "\xC4\xEF\xF1", L"\u2500\u044F\u0451"},
      {"empty", "", L""},
  };
  // Each row runs in both directions, so it may hold only characters that code page 866 has.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.wide, WideFromCp866(c.bytes));
    EXPECT_EQ(c.bytes, Cp866FromWide(c.wide));
  }
}

TEST(WindowsTextWindows, WhatCodePage866CannotHoldBecomesAQuestionMark) {
  // Not "e": a look-alike would name another file.
  EXPECT_EQ("caf?", Cp866FromWide(L"caf\u00E9"));
  // Each lost character gives its own "?", and U+041F after them still becomes 0x8F.
  EXPECT_EQ("C:\\??\\\x8F", Cp866FromWide(L"C:\\\u65E5\u672C\\\u041F"));
}

TEST(WindowsTextWindows, Utf8BothWays) {
  // U+65E5, a "?" in code page 866, survives here as three bytes, E6 97 A5.
  EXPECT_EQ("D:\\\xD0\x9F\xE6\x97\xA5", Utf8FromWide(L"D:\\\u041F\u65E5"));
  EXPECT_EQ(L"D:\\\u041F\u65E5", WideFromUtf8("D:\\\xD0\x9F\xE6\x97\xA5"));
  EXPECT_EQ(L"", WideFromUtf8(""));
}

}  // namespace
}  // namespace wfy::platform
