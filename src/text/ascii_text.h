// Text transforms that touch ASCII bytes only. Every other byte, the Cyrillic
// letters of code page 866 included, passes unchanged.
#ifndef WFY_TEXT_ASCII_TEXT_H_
#define WFY_TEXT_ASCII_TEXT_H_

#include <string_view>

#include "text/short_text.h"

namespace wfy::text {

/// "a" to "z" become capitals; every other byte stays.
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

/// "A" to "Z" and "a" to "z" (a drive letter, say).
constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// True when `a` and `b` differ at most in the letter case of "a" to "z".
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

/// The text with AsciiUpper applied to every byte.
ShortText UpperText(const ShortText& text);

/// Every tab becomes one blank; no column alignment.
ShortText TabsToSpaces(const ShortText& text);

/// Removes the blanks at the start.
void TrimLeadingBlanks(ShortText& text);

/// Removes the blanks at the start and at the end; inner blanks stay.
void TrimBlanks(ShortText& text);

}  // namespace wfy::text

#endif  // WFY_TEXT_ASCII_TEXT_H_
