// The console's output on a POSIX host: bytes to a descriptor, glyphs
// converted with iconv, the user's locale.
#include "console/posix/posix_console_output.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <memory>

#include "platform/io_failure.h"
#include "platform/posix/posix_write.h"

namespace wfy::console {
namespace {

iconv_t OpenCp866Converter() {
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
  if (::iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) {
    return "";
  }
  return std::string(buffer, static_cast<std::size_t>(out - buffer));
}

}  // namespace

ConsoleSink DescriptorSink(int fd, std::string name) {
  auto abandoned = std::make_shared<bool>(false);
  return [fd, name = std::move(name), abandoned](std::string_view bytes) {
    if (*abandoned) return;
    int error = platform::WriteAllWaiting(fd, bytes);
    if (error == ECANCELED) {
      // The run is ending and a signal gave up on a display that takes no
      // bytes: the rest of the screen goes unwritten, the log does not.
      *abandoned = true;
      return;
    }
    if (error != 0) {
      throw platform::IoFailure(platform::IoStatus::FromErrno(error, platform::DosError::kDiskWriteError), "writing",
                                name);
    }
  };
}

GlyphTable GlyphTable::Utf8() {
  GlyphTable table = PassThrough();
  iconv_t converter = OpenCp866Converter();
  bool have_converter = converter != reinterpret_cast<iconv_t>(-1);
  for (int byte = 128; byte < 256; ++byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    std::string glyph = have_converter ? ConvertByte(converter, b) : "";
    table.glyphs_[b] = glyph.empty() ? std::string("?") : glyph;
  }
  if (have_converter) ::iconv_close(converter);
  return table;
}

bool LocaleUsesUtf8(const platform::EnvironmentLookup& environment) {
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
    std::string_view codeset = std::string_view(name).substr(dot + 1);
    return IsUtf8Codeset(codeset.substr(0, codeset.find('@')));
  }
  bool utf8 = IsUtf8Codeset(::nl_langinfo_l(CODESET, user));
  ::freelocale(user);
  return utf8;
}

}  // namespace wfy::console
