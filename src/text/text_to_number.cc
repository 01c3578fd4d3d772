/*
 * Reads a text in one pass: blanks, sign, base mark, then digits up to the end. One foreign byte
 * fails the whole text, and the result, zeroed first, is stored again only on success.
 */
#include "text/text_to_number.h"

namespace wfy::text {

bool TextToNumber(std::string_view text, std::int32_t* value) {
  *value = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;
  std::uint32_t number = 0;  // wraps like a 32-bit register
  for (; i < text.size(); ++i) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    // Each digit shifts the earlier ones up one place: "$2C8" goes 2, 2 * 16 + 12 = 44, 44 * 16 +
    // 8 = 712.
    number = number * base + digit;
  }
  *value = static_cast<std::int32_t>(negative ? 0u - number : number);
  return true;
}

}  // namespace wfy::text
