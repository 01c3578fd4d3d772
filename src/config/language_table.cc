#include "config/language_table.h"

#include <string_view>

#include "platform/io_failure.h"

namespace wfy::config {
namespace {

// The whole file must fit one block of at most 65,535 bytes; a larger file
// loads nothing.
constexpr std::size_t kMaxBlock = 65535;

}  // namespace

void FreeLanguageFile(LanguageTable& table) {
  table.block = std::string();
  table.offsets = std::vector<std::uint16_t>();
  table.size = 0;
  table.count = 0;
}

std::uint16_t LoadLanguageFile(LanguageTable& table, platform::FileSystem& fs, const ShortText& path) {
  FreeLanguageFile(table);
  std::string bytes;
  // One byte past the largest block tells a file that is too long.
  if (!platform::ReadWholeFile(fs, path, &bytes, kMaxBlock + 1).ok()) return 0;
  if (bytes.size() > kMaxBlock) return 0;

  // The NULs are counted up to size - 2 held in a signed 16-bit number: files
  // of 32,770 bytes and more wrap to a negative bound and count nothing.
  const auto limit = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes.size() - 2));
  std::uint16_t count = 0;
  for (std::int16_t i = 0; i < limit; ++i) {
    if (bytes[static_cast<std::size_t>(i)] == '\0') ++count;
  }
  if (count == 0) return 0;

  table.offsets.assign(count + 1, 0);
  std::uint16_t text = 0;
  for (std::int16_t i = 0; i < limit; ++i) {
    if (bytes[static_cast<std::size_t>(i)] == '\0') table.offsets[++text] = static_cast<std::uint16_t>(i + 1);
  }
  table.size = static_cast<std::uint32_t>(bytes.size());
  table.block = std::move(bytes);
  table.count = count;
  return count;
}

ShortText LanguageString(const LanguageTable& table, std::uint16_t n) {
  if (n == 0 || n > table.count) return ShortText();
  std::string_view rest = std::string_view(table.block).substr(table.offsets[n - 1]);
  return ShortText(rest.substr(0, rest.find('\0')));
}

}  // namespace wfy::config
