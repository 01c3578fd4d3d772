#include "config/control_file.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "text/ascii_text.h"
#include "platform/dos_text.h"
#include "platform/io_failure.h"

namespace wfy::config {
namespace {

// Occurrences are asked for by an 8-bit number.
constexpr std::size_t kMaxOccurrences = 255;

// Takes blank runs and "[...]" groups off the start of the line, in any mix.
// A group ends at its first "]"; a "[" without one takes the rest of the line.
void RemoveLinePrefix(ShortText& line) {
  while (!line.empty() && (line[0] == ' ' || line[0] == '[')) {
    text::TrimLeadingBlanks(line);
    if (line.empty() || line[0] != '[') continue;
    std::size_t close = line.Find(']');
    line.Erase(0, close == std::string::npos ? line.size() : close + 1);
  }
}

// The value part of a keyword line: after its first blank, before the first
// ";", trimmed.
ShortText LineValue(const ShortText& line) {
  std::size_t blank = line.Find(' ');
  ShortText value = blank == std::string::npos ? ShortText() : line.Sub(blank + 1);
  std::size_t comment = value.Find(';');
  if (comment != std::string::npos) value.Truncate(comment);
  text::TrimBlanks(value);
  return value;
}

}  // namespace

void ReadControlFile(ControlValues& values, platform::FileSystem& fs, const ShortText& path,
                     std::span<const std::string_view> keywords) {
  values.keywords.clear();
  for (std::string_view keyword : keywords) values.keywords.push_back({text::UpperText(ShortText(keyword)), {}});
  std::unique_ptr<platform::InputFile> file = platform::OpenForReading(fs, path);
  platform::DosTextReader reader(*file, path.str());
  while (!reader.AtEnd()) {
    ShortText line = text::TabsToSpaces(reader.ReadLine());
    RemoveLinePrefix(line);
    // The keyword is the line's first word: what comes before its first blank.
    const std::size_t blank = line.Find(' ');
    if (blank == std::string::npos) continue;
    const ShortText word = text::UpperText(line.Sub(0, blank));
    for (auto& [keyword, found] : values.keywords) {
      if (keyword == word && found.size() < kMaxOccurrences) found.push_back(LineValue(line));
    }
  }
  platform::CheckIo(file->Close(), "closing", path.view());
}

ShortText ControlValue(const ControlValues& values, std::string_view keyword, std::uint8_t occurrence) {
  const ShortText wanted = text::UpperText(ShortText(keyword));
  for (const auto& [name, found] : values.keywords) {
    if (name != wanted) continue;
    return occurrence >= 1 && occurrence <= found.size() ? found[occurrence - 1] : ShortText();
  }
  throw std::logic_error("control file keyword not read: " + std::string(keyword));
}

}  // namespace wfy::config
