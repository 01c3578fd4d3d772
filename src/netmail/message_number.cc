#include "netmail/message_number.h"

#include <cstddef>
#include <memory>
#include <tuple>

#include "platform/dos_path.h"
#include "platform/io_failure.h"
#include "platform/number_text.h"

namespace wfy::netmail {
namespace {

// The first number above `number` whose "N.msg" is free (16-bit, so 65535 is
// followed by 0). A folder holding every one of the 65536 names has no free
// number: give up after one full round instead of probing for ever.
std::uint16_t ProbeAbove(platform::FileSystem& fs, const ShortText& folder, std::uint16_t number) {
  for (std::uint32_t tries = 0; tries <= 0xFFFF; ++tries) {
    ++number;
    if (!fs.FileExists(folder + IntText(number) + ".msg")) return number;
  }
  return 0;
}

}  // namespace

std::uint16_t ReadLastRead(platform::FileSystem& fs, const ShortText& folder) {
  ShortText path = folder + "lastread";
  if (!fs.FileExists(path)) return 0;

  std::unique_ptr<platform::InputFile> file;
  platform::CheckIo(fs.OpenRead(path, &file), "opening", path.view());
  unsigned char word[2];
  std::size_t have = 0;
  while (have < sizeof word) {
    std::size_t got = 0;
    platform::IoStatus status = file->Read(reinterpret_cast<char*>(word) + have, sizeof word - have, &got);
    if (status.ok() && got == 0) status = platform::DosError::kReadPastEnd;
    if (!status.ok()) {
      std::ignore = file->Close();  // the read failure is the one to report
      platform::CheckIo(status, "reading", path.view());
    }
    have += got;
  }
  platform::CheckIo(file->Close(), "closing", path.view());
  return static_cast<std::uint16_t>(word[0] | (word[1] << 8));
}

std::uint16_t NextMessageNumber(platform::FileSystem& fs, ShortText& folder) {
  platform::DropTrailingSeparator(folder);

  switch (fs.LookupEntry(folder)) {
    case platform::EntryLookup::kFileNotFound:
      folder.Push('\\');
      return 1;
    case platform::EntryLookup::kOtherFailure:
      return 0;
    case platform::EntryLookup::kFound:
      break;
  }
  folder.Push('\\');

  return ProbeAbove(fs, folder, ReadLastRead(fs, folder));
}

std::uint16_t NextNumberAfterTaken(platform::FileSystem& fs, const ShortText& folder, std::uint16_t taken) {
  return ProbeAbove(fs, folder, taken);
}

}  // namespace wfy::netmail
