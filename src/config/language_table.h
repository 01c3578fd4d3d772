// The mailer's language file in memory: its NUL-ended texts, by number.
#ifndef WFY_CONFIG_LANGUAGE_TABLE_H_
#define WFY_CONFIG_LANGUAGE_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "text/short_text.h"

namespace wfy::config {

/// The texts of one language file. Text 1 starts at the first byte, text k one
/// past the (k-1)-th counted NUL. A table as constructed is empty: no block,
/// no offsets, count and size 0.
struct LanguageTable {
  std::string block;                   // the whole file, as read
  std::uint32_t size = 0;              // its length in bytes
  std::vector<std::uint16_t> offsets;  // start of text k at index k - 1; count + 1 entries
  std::uint16_t count = 0;             // texts, one per counted NUL
};

/// Replaces the table with the texts of the file at `path` and returns their
/// number. Only NULs among the first (size - 2) bytes count, bounded as a
/// signed 16-bit number, so only files of at most 32,769 bytes give texts. A
/// file that cannot be opened, read or closed, or has no counted NUL, leaves
/// the table empty and gives 0; nothing is reported.
std::uint16_t LoadLanguageFile(LanguageTable& table, platform::FileSystem& fs, const ShortText& path);

/// Text `n`, cut to 255 bytes; empty when n is 0 or beyond the count.
ShortText LanguageString(const LanguageTable& table, std::uint16_t n);

/// Releases everything and makes the table empty.
void FreeLanguageFile(LanguageTable& table);

}  // namespace wfy::config

#endif  // WFY_CONFIG_LANGUAGE_TABLE_H_
