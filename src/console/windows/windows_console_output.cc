// The console's glyphs on Windows, by the system's own code page tables.
#include <windows.h>

#include "console/console_output.h"
#include "platform/windows/windows_text.h"

namespace wfy::console {
namespace {

using platform::kCp866;

/// The UTF-8 form of one byte by the system's own code page table, or "".
std::string ConvertByte(unsigned char byte) {
  char in = static_cast<char>(byte);
  wchar_t wide[4];
  int count = ::MultiByteToWideChar(kCp866, MB_ERR_INVALID_CHARS, &in, 1, wide, 4);
  if (count <= 0) return "";
  return platform::Utf8FromWide(std::wstring_view(wide, static_cast<std::size_t>(count)));
}

}  // namespace

GlyphTable GlyphTable::Utf8() {
  GlyphTable table = PassThrough();
  for (int byte = 128; byte < 256; ++byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    std::string glyph = ConvertByte(b);
    table.glyphs_[b] = glyph.empty() ? std::string("?") : glyph;
  }
  return table;
}

}  // namespace wfy::console
