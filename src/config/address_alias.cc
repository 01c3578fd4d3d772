/*
 * Looks an address up in the alias file, line by line, and swaps it for the replacement of the
 * first line that matches.
 */
#include "config/address_alias.h"

#include <memory>
#include <string>

#include "text/ascii_text.h"
#include "platform/dos_text.h"
#include "platform/io_failure.h"

namespace wfy::config {
namespace {

// Skips blanks, tabs, line ends and every other control byte; false at the
// end of the file.
bool SkipToNextWord(platform::DosTextReader& reader) {
  for (int c = reader.Peek(); c >= 0 && c <= ' '; c = reader.Peek()) reader.Skip();
  return !reader.AtEnd();
}

}  // namespace

void ResolveAlias(platform::FileSystem& fs, const ShortText& alias_path, ShortText& address) {
  std::unique_ptr<platform::InputFile> file = platform::OpenForReading(fs, alias_path);
  platform::DosTextReader reader(*file, alias_path.str());
  bool matched = false;
  ShortText replacement;
  while (!matched && SkipToNextWord(reader)) {
    ShortText line = text::TabsToSpaces(reader.ReadLine());
    text::TrimLeadingBlanks(line);
    std::size_t blank = line.Find(' ');
    if (blank == std::string::npos) {
      // The line has one word only, which stays in `line` and becomes the match word.
      replacement.Clear();
    } else {
      replacement = line.Sub(0, blank);
      line.Erase(0, blank + 1);
    }
    // When only blanks followed the first word, nothing is left here, so such a line matches just
    // an empty address.
    text::TrimLeadingBlanks(line);
    std::size_t end = line.Find(' ');
    ShortText match = end == std::string::npos ? line : line.Sub(0, end);
    matched = match == address;
  }
  // The close is checked before the address changes, so a failure leaves the caller's address as
  // it was.
  platform::CheckIo(file->Close(), "closing", alias_path.view());
  if (matched) address = replacement;
}

}  // namespace wfy::config
