#include "config/control_file.h"

#include <memory>
#include <string>

#include "platform/ascii_text.h"
#include "platform/dos_text.h"
#include "platform/io_failure.h"

namespace wfy::config {
namespace {

// Takes blank runs and "[...]" groups off the start of the line, in any mix.
// A group ends at its first "]"; a "[" without one takes the rest of the line.
void RemoveLinePrefix(ShortText& line) {
  while (!line.empty() && (line[0] == ' ' || line[0] == '[')) {
    TrimLeadingBlanks(line);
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
  TrimBlanks(value);
  return value;
}

}  // namespace

ShortText ReadControlValue(platform::FileSystem& fs, const ShortText& control_path,
                           const ShortText& keyword, std::uint8_t occurrence) {
  ShortText key = UpperText(keyword) + ShortText(" ");
  std::unique_ptr<platform::InputFile> file = platform::OpenForReading(fs, control_path);
  platform::DosTextReader reader(*file, control_path.str());
  int count = 0;
  ShortText match;
  bool found = false;
  while (!found && !reader.AtEnd()) {
    ShortText line = TabsToSpaces(reader.ReadLine());
    RemoveLinePrefix(line);
    if (!UpperText(line).StartsWith(key.view())) continue;
    ++count;
    if (count == occurrence) {
      match = line;
      found = true;
    }
  }
  platform::CheckIo(file->Close(), "closing", control_path.view());
  return found ? LineValue(match) : ShortText();
}

}  // namespace wfy::config
