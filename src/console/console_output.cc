/*
 * Maps screen bytes to what the display receives and recognises the UTF-8 character set by name.
 * The table is filled once, so appending a text is only a lookup for each byte.
 */
#include "console/console_output.h"

#include "text/ascii_text.h"

namespace wfy::console {
namespace {

bool IsControlByte(unsigned char byte) { return byte < 32 || byte == 127; }

}  // namespace

GlyphTable GlyphTable::PassThrough() {
  GlyphTable table;
  for (int byte = 0; byte < 256; ++byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    // Bytes from 128 up are not control bytes here and stay as they are.
    table.glyphs_[b] = IsControlByte(b) ? std::string("?") : std::string(1, static_cast<char>(b));
  }
  return table;
}

void GlyphTable::Append(std::string_view text, std::string* out) const {
  for (char c : text) {
    // char may be signed; without the cast byte 0xB3 would give index -77.
    const std::string& glyph = glyphs_[static_cast<unsigned char>(c)];
    out->insert(out->end(), glyph.begin(), glyph.end());
  }
}

bool IsUtf8Codeset(std::string_view codeset) {
  // Dashes and underscores are dropped and letters raised, so "utf-8" and "UTF8" compare equal.
  std::string folded;
  for (char c : codeset) {
    if (c != '-' && c != '_') folded.push_back(text::AsciiUpper(c));
  }
  return folded == "UTF8";
}

}  // namespace wfy::console
