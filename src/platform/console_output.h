// How screen bytes reach the host's display: the byte sink and the glyphs.
#ifndef WFY_PLATFORM_CONSOLE_OUTPUT_H_
#define WFY_PLATFORM_CONSOLE_OUTPUT_H_

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/path_mapping.h"

namespace wfy::platform {

/// Receives the bytes a console sends to the display. The sink of a real
/// descriptor throws IoFailure when the bytes cannot be written.
using ConsoleSink = std::function<void(std::string_view bytes)>;

/// A sink writing to a file descriptor (POSIX hosts); a failure throws
/// IoFailure{code, "writing", `name`}. A write that waits for a display that
/// takes no bytes (a terminal held by Ctrl-S) ends with the run's
/// interruption; once the run is ending, a further signal abandons it, and
/// the sink then drops every later write.
ConsoleSink DescriptorSink(int fd, std::string name);

/// The display form of each code page 866 byte. Control bytes (0 to 31 and
/// 127) show as "?", so that text taken from files can never steer the
/// terminal.
class GlyphTable {
 public:
  /// Bytes as they are (for a display that uses code page 866 itself).
  static GlyphTable PassThrough();
  /// UTF-8, converted once with iconv. A byte iconv cannot convert (or every
  /// byte above 127 when iconv has no code page 866) shows as "?".
  static GlyphTable Utf8();
  /// Utf8() when `utf8`, else PassThrough().
  static GlyphTable For(bool utf8) { return utf8 ? Utf8() : PassThrough(); }

  std::string_view Glyph(unsigned char byte) const { return glyphs_[byte]; }
  /// Appends the display form of `text` to `out`.
  void Append(std::string_view text, std::string* out) const;

 private:
  std::array<std::string, 256> glyphs_;
};

/// True when iconv converts from code page 866 on this host.
bool HasCp866Converter();

/// True for the names a C library gives the UTF-8 character set.
bool IsUtf8Codeset(std::string_view codeset);

/// True when the character set of the user's locale is UTF-8 (POSIX hosts):
/// the locale named by the first non-empty of LC_ALL, LC_CTYPE and LANG.
/// When that locale is not installed, its name decides ("*.UTF-8", "*.utf8",
/// any letter case). The process's own locale is left as it is.
bool LocaleUsesUtf8(const EnvironmentLookup& environment = ProcessEnvironment());

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_CONSOLE_OUTPUT_H_
