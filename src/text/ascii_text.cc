/*
 * Compares and rewrites short texts byte by byte. UpperText and TabsToSpaces return a new text,
 * while the two trims change their argument in place.
 */
#include "text/ascii_text.h"

#include <string>

namespace wfy::text {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

ShortText UpperText(const ShortText& text) {
  std::string bytes = text.str();
  for (char& c : bytes) c = AsciiUpper(c);
  return ShortText(bytes);
}

ShortText TabsToSpaces(const ShortText& text) {
  std::string bytes = text.str();
  for (char& c : bytes) {
    if (c == '\t') c = ' ';
  }
  return ShortText(bytes);
}

// Only the space counts as a blank; a leading tab stops the trim unless TabsToSpaces ran first.
void TrimLeadingBlanks(ShortText& text) {
  std::size_t blanks = 0;
  while (blanks < text.size() && text[blanks] == ' ') ++blanks;
  text.Erase(0, blanks);
}

// A text of spaces only is already empty after the first step.
void TrimBlanks(ShortText& text) {
  TrimLeadingBlanks(text);
  while (!text.empty() && text.back() == ' ') text.PopBack();
}

}  // namespace wfy::text
