// How screen bytes reach the host's display: the byte sink and the glyphs.
#ifndef WFY_CONSOLE_CONSOLE_OUTPUT_H_
#define WFY_CONSOLE_CONSOLE_OUTPUT_H_

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace wfy::console {

/// Receives the bytes a console sends to the display. The sink of a real
/// descriptor throws IoFailure when the bytes cannot be written.
using ConsoleSink = std::function<void(std::string_view bytes)>;

/// The display form of each code page 866 byte. Control bytes (0 to 31 and
/// 127) show as "?", so that text taken from files can never steer the
/// terminal.
class GlyphTable {
 public:
  /// Bytes as they are (for a display that uses code page 866 itself).
  static GlyphTable PassThrough();
  /// UTF-8, converted once by the system's code page tables (iconv on
  /// POSIX). A byte they cannot convert (or every byte above 127 when they
  /// have no code page 866) shows as "?".
  static GlyphTable Utf8();
  /// Utf8() when `utf8`, else PassThrough().
  static GlyphTable For(bool utf8) { return utf8 ? Utf8() : PassThrough(); }

  std::string_view Glyph(unsigned char byte) const { return glyphs_[byte]; }
  /// Appends the display form of `text` to `out`.
  void Append(std::string_view text, std::string* out) const;

 private:
  std::array<std::string, 256> glyphs_;
};

/// True for the names a C library gives the UTF-8 character set.
bool IsUtf8Codeset(std::string_view codeset);

}  // namespace wfy::console

#endif  // WFY_CONSOLE_CONSOLE_OUTPUT_H_
