/*
 * Upper-cases, replaces tabs and trims blanks in short texts; the first two return a new text, the
 * trims change their argument in place.
 */
#include "platform/ascii_text.h"

#include <string>

namespace wfy {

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

// Counts first and erases once; only spaces count, so a tab stays.
void TrimLeadingBlanks(ShortText& text) {
  std::size_t blanks = 0;
  while (blanks < text.size() && text[blanks] == ' ') ++blanks;
  text.Erase(0, blanks);
}

void TrimBlanks(ShortText& text) {
  TrimLeadingBlanks(text);
  while (!text.empty() && text.back() == ' ') text.PopBack();
}

}  // namespace wfy
