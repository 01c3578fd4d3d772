/*
 * Turns code page 866 text into bytes the display can show, and writes bytes to a descriptor. A
 * GlyphTable holds one string per byte value, so Append only has to look bytes up; PassThrough
 * fills the whole table and Utf8 then replaces its upper half with converted characters.
 * IsUtf8Codeset and LocaleUsesUtf8 tell whether a POSIX display needs the UTF-8 table. The
 * descriptor sink knows nothing of the tables: it sends the bytes it is given unchanged.
 */
#include "platform/console_output.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <memory>

#include "platform/posix_write.h"
#endif

#include "platform/ascii_text.h"
#include "platform/io_failure.h"

namespace wfy::platform {
namespace {

bool IsControlByte(unsigned char byte) { return byte < 32 || byte == 127; }

#ifdef _WIN32
constexpr UINT kCp866 = 866;

/// The UTF-8 form of one byte by the system's own code page table, or "".
std::string ConvertByte(unsigned char byte) {
  char in = static_cast<char>(byte);
  wchar_t wide[4];
  // The flag makes an unmapped byte fail instead of yielding a substitute character. The input
  // length is given as 1, so no terminating null is converted or counted.
  int count = ::MultiByteToWideChar(kCp866, MB_ERR_INVALID_CHARS, &in, 1, wide, 4);
  if (count <= 0) return "";
  char buffer[16];
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, count, buffer, sizeof buffer, nullptr, nullptr);
  return size <= 0 ? "" : std::string(buffer, static_cast<std::size_t>(size));
}
#else
iconv_t OpenCp866Converter() {
  // iconv implementations differ in the names they know, so the first one accepted wins.
  for (const char* name : {"CP866", "IBM866", "866"}) {
    iconv_t converter = ::iconv_open("UTF-8", name);
    if (converter != reinterpret_cast<iconv_t>(-1)) return converter;
  }
  return reinterpret_cast<iconv_t>(-1);
}

/// The UTF-8 form of one byte, or "" when the converter has none.
std::string ConvertByte(iconv_t converter, unsigned char byte) {
  char in_byte = static_cast<char>(byte);
  char* in = &in_byte;
  std::size_t in_left = 1;
  char buffer[8];
  char* out = buffer;
  std::size_t out_left = sizeof buffer;
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // The call above put the converter back in its initial state, so an earlier byte that failed
  // cannot affect this one.
  if (::iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) {
    return "";
  }
  return std::string(buffer, out - buffer);
}
#endif

}  // namespace

#ifndef _WIN32
ConsoleSink DescriptorSink(int fd, std::string name) {
  // Copying a std::function copies the lambda; the shared pointer lets all copies see one flag, so
  // once one gives up the others drop their bytes too.
  auto abandoned = std::make_shared<bool>(false);
  return [fd, name = std::move(name), abandoned](std::string_view bytes) {
    if (*abandoned) return;
    int error = WriteAllWaiting(fd, bytes);
    if (error == ECANCELED) {
      // The run is ending and a signal gave up on a display that takes no
      // bytes: the rest of the screen goes unwritten, the log does not.
      *abandoned = true;
      return;
    }
    if (error != 0) throw IoFailure(IoStatus::FromErrno(error, DosError::kDiskWriteError), "writing", name);
  };
}
#endif

GlyphTable GlyphTable::PassThrough() {
  GlyphTable table;
  for (int byte = 0; byte < 256; ++byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    table.glyphs_[b] = IsControlByte(b) ? std::string("?") : std::string(1, static_cast<char>(b));
  }
  return table;
}

GlyphTable GlyphTable::Utf8() {
  // Printable bytes below 128 are the same in UTF-8 and the control bytes keep their "?", so only
  // 128 to 255 need converting.
  GlyphTable table = PassThrough();
#ifdef _WIN32
  for (int byte = 128; byte < 256; ++byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    std::string glyph = ConvertByte(b);
    table.glyphs_[b] = glyph.empty() ? std::string("?") : glyph;
  }
#else
  iconv_t converter = OpenCp866Converter();
  bool have_converter = converter != reinterpret_cast<iconv_t>(-1);
  for (int byte = 128; byte < 256; ++byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    std::string glyph = have_converter ? ConvertByte(converter, b) : "";
    table.glyphs_[b] = glyph.empty() ? std::string("?") : glyph;
  }
  if (have_converter) ::iconv_close(converter);
#endif
  return table;
}

void GlyphTable::Append(std::string_view text, std::string* out) const {
  for (char c : text) {
    // A plain char may be signed: 0xB3 would then index at -77 instead of 179.
    const std::string& glyph = glyphs_[static_cast<unsigned char>(c)];
    out->insert(out->end(), glyph.begin(), glyph.end());
  }
}

bool HasCp866Converter() {
#ifdef _WIN32
  return ::IsValidCodePage(kCp866) != 0;
#else
  iconv_t converter = OpenCp866Converter();
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  ::iconv_close(converter);
  return true;
#endif
}

// Drops hyphens and underscores and folds case before comparing, so "utf-8" becomes "UTF8"; an
// empty name gives false.
bool IsUtf8Codeset(std::string_view codeset) {
  std::string folded;
  for (char c : codeset) {
    if (c != '-' && c != '_') folded.push_back(AsciiUpper(c));
  }
  return folded == "UTF8";
}

#ifndef _WIN32
bool LocaleUsesUtf8(const EnvironmentLookup& environment) {
  std::string name = "C";
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = environment ? environment(variable) : nullptr;
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  // A locale object of our own answers the question without switching the
  // whole process to the user's locale.
  locale_t user = ::newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) {
    // Not installed: "language_TERRITORY.codeset@modifier" names its codeset.
    std::size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    // For "xx_XX.Utf-8@euro" the text after the dot is "Utf-8@euro" and the cut at "@" leaves
    // "Utf-8"; without an "@" find gives npos and the whole text stays.
    std::string_view codeset = std::string_view(name).substr(dot + 1);
    return IsUtf8Codeset(codeset.substr(0, codeset.find('@')));
  }
  // Compared before the locale is freed, since the returned string may belong to it.
  bool utf8 = IsUtf8Codeset(::nl_langinfo_l(CODESET, user));
  ::freelocale(user);
  return utf8;
}
#endif

}  // namespace wfy::platform
