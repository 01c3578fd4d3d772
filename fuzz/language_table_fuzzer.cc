// The language table over any file: loading it and taking every text.
//
// Input: the language file's bytes. Each text is checked against a plain
// re-reading of the same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/language_table.h"
#include "fuzz_input.h"
#include "support/fake_host.h"

namespace {

using wfy::ShortText;
using wfy::fuzz::Expect;

constexpr std::string_view kLanguagePath = "C:\\TMAIL\\t-mail.lng";

// Start of every text: text 1 at 0, then one past each NUL among the first
// size - 2 bytes; no texts at all for files of 32,770 bytes and more.
std::vector<std::size_t> TextStarts(std::string_view bytes) {
  std::vector<std::size_t> starts;
  if (bytes.size() < 3 || bytes.size() >= 32770) return starts;
  starts.push_back(0);
  for (std::size_t i = 0; i < bytes.size() - 2; ++i) {
    if (bytes[i] == '\0') starts.push_back(i + 1);
  }
  if (starts.size() == 1) starts.clear();
  return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  wfy::support::FakeFileSystem fs;
  fs.AddFile(kLanguagePath, bytes);

  wfy::config::LanguageTable table;
  std::uint16_t count = wfy::config::LoadLanguageFile(table, fs, kLanguagePath);
  std::vector<std::size_t> starts = TextStarts(bytes);
  std::size_t expected_count = starts.empty() ? 0 : starts.size() - 1;
  Expect(count == expected_count, "one text per counted NUL");
  Expect(table.count == count, "the table holds what was counted");

  Expect(wfy::config::LanguageString(table, 0).empty(), "there is no text 0");
  for (std::size_t n = 1; n <= count; ++n) {
    std::string_view rest = bytes.substr(starts[n - 1]);
    ShortText expected(rest.substr(0, rest.find('\0')));
    Expect(wfy::config::LanguageString(table, static_cast<std::uint16_t>(n)) == expected,
           "a text runs from its start to the next NUL, cut to 255 bytes");
  }
  Expect(wfy::config::LanguageString(table, static_cast<std::uint16_t>(count + 1)).empty(),
         "no text past the count");
  Expect(wfy::config::LanguageString(table, 0xFFFF).empty(), "no text far past the count");

  // Loading again replaces the table rather than adding to it.
  Expect(wfy::config::LoadLanguageFile(table, fs, kLanguagePath) == count, "a reload gives the same count");
  wfy::config::FreeLanguageFile(table);
  Expect(table.count == 0 && wfy::config::LanguageString(table, 1).empty(), "a freed table is empty");
  return 0;
}
