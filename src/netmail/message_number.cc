#include "netmail/message_number.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <tuple>

#include "text/ascii_text.h"
#include "text/path_text.h"
#include "platform/io_failure.h"
#include "text/number_text.h"

namespace wfy::netmail {
namespace {

// The first number above `number` whose "N.msg" is free (16-bit, so 65535 is
// followed by 0). A folder holding every one of the 65536 names has no free
// number: give up after one full round instead of probing for ever.
std::uint16_t ProbeAbove(platform::FileSystem& fs, const ShortText& folder, std::uint16_t number) {
  for (std::uint32_t tries = 0; tries <= 0xFFFF; ++tries) {
    ++number;
    if (!fs.FileExists(folder + text::IntText(number) + ".msg")) return number;
  }
  return 0;
}

// Names ignore letter case, so folders are remembered by their capitals.
std::string FolderKey(const ShortText& folder) {
  return text::UpperText(folder).str();
}

// Looks the folder's entry up and normalises the text, as every numbering
// does first: the number when that settles it (1 for a missing folder in an
// existing parent, 0 when it cannot be found), nothing when the folder is
// there and the count goes on from lastread.
std::optional<std::uint16_t> SettleFolder(platform::FileSystem& fs, ShortText& folder) {
  text::DropTrailingSeparator(folder);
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
  return std::nullopt;
}

}  // namespace

bool MessageNumberOf(std::string_view name, std::uint16_t* number) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 5) return false;
  std::string_view digits = name.substr(0, dot);
  std::string_view suffix = name.substr(dot);
  if (!text::EqualIgnoringAsciiCase(suffix, ".msg")) return false;
  if (digits.size() > 1 && digits[0] == '0') return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return false;
  *number = static_cast<std::uint16_t>(value);
  return true;
}

std::optional<std::uint16_t> ReadLastRead(platform::FileSystem& fs, const ShortText& folder) {
  ShortText path = folder + "lastread";
  // Editors may keep lastread read-only: a file that opens for reading is
  // read, whether or not it could be written.
  if (path.cut()) platform::CheckIo(platform::DosError::kPathNotFound, "finding", path.view());
  std::unique_ptr<platform::InputFile> file;
  if (platform::IoStatus opened = fs.OpenRead(path, &file); !opened.ok()) {
    if (opened == platform::DosError::kFileNotFound || opened == platform::DosError::kPathNotFound) return 0;
    return std::nullopt;  // there, but no read permission, a FIFO, a device or a folder
  }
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

MessageNumbers::Folder* MessageNumbers::Known(platform::FileSystem& fs, const ShortText& folder) {
  Folder& known = folders_[FolderKey(folder)];
  if (known.listed) return &known;
  std::vector<std::string> names;
  if (!fs.ListFolder(folder, &names).ok()) {
    folders_.erase(FolderKey(folder));
    return nullptr;
  }
  // A number is in use when the probe would find its file; FileExists is
  // asked once, when the count first reaches a number that has a name here.
  for (const std::string& name : names) {
    std::uint16_t number = 0;
    if (MessageNumberOf(name, &number)) known.state[number] = kNamePresent;
    if (text::EqualIgnoringAsciiCase(name, "lastread")) known.lastread_named = true;
  }
  known.listed = true;
  return &known;
}

std::uint16_t MessageNumbers::FreeAbove(platform::FileSystem& fs, const ShortText& folder, std::uint16_t number) {
  Folder* known = Known(fs, folder);
  if (known == nullptr) return ProbeAbove(fs, folder, number);
  for (std::uint32_t tries = 0; tries <= 0xFFFF; ++tries) {
    ++number;
    std::uint8_t& state = known->state[number];
    if (state == kUsed) continue;
    // A name cut at 255 bytes would reach another file: the probe refuses it
    // in FileExists, and so does the memory of the folder.
    ShortText name = folder + text::IntText(number) + ".msg";
    if (name.cut()) platform::CheckIo(platform::DosError::kPathNotFound, "finding", name.view());
    if (state == kNamePresent) state = fs.FileExists(name) ? kUsed : kFree;
    if (state != kUsed) return number;
  }
  return 0;
}

std::uint16_t MessageNumbers::Highest(platform::FileSystem& fs, const ShortText& folder) {
  // Usually few numbers have a name, and the memory of the folder tells
  // which; a folder that cannot be listed is asked about each number.
  Folder* known = Known(fs, folder);
  for (std::uint32_t n = 0xFFFF; n > 0; --n) {
    const auto number = static_cast<std::uint16_t>(n);
    if (known != nullptr) {
      if (known->state[number] == kNoName) continue;
      if (known->state[number] == kUsed) return number;
    }
    ShortText name = folder + text::IntText(number) + ".msg";
    if (known == nullptr && fs.LookupEntry(name) != platform::EntryLookup::kFound) continue;
    if (!fs.DirectoryExists(name)) return number;
  }
  return 0;
}

std::uint16_t MessageNumbers::Next(platform::FileSystem& fs, ShortText& folder) {
  if (std::optional<std::uint16_t> settled = SettleFolder(fs, folder)) return *settled;
  // Looking for a missing lastread without regard to letter case reads the
  // whole folder; a folder read without one is not searched for it again.
  Folder* known = Known(fs, folder);
  std::optional<std::uint16_t> lastread =
      known && !known->lastread_named ? std::optional<std::uint16_t>(0) : ReadLastRead(fs, folder);
  if (!lastread) {
    // Counting it as 0 would fill the gaps below the message the sysop read
    // last, where his editor takes new messages for read. The folder is
    // searched once; the run's own messages raise the count (MarkUsed).
    auto highest = unreadable_highest_.find(FolderKey(folder));
    if (highest == unreadable_highest_.end()) {
      highest = unreadable_highest_.emplace(FolderKey(folder), Highest(fs, folder)).first;
      if (tell_unreadable_) tell_unreadable_(folder + "lastread", highest->second);
    }
    lastread = highest->second;
  }
  return FreeAbove(fs, folder, *lastread);
}

std::uint16_t MessageNumbers::NextAfterTaken(platform::FileSystem& fs, const ShortText& folder,
                                             std::uint16_t taken) {
  MarkUsed(folder, taken);
  return FreeAbove(fs, folder, taken);
}

void MessageNumbers::MarkUsed(const ShortText& folder, std::uint16_t number) {
  const std::string key = FolderKey(folder);
  if (auto it = folders_.find(key); it != folders_.end()) it->second.state[number] = kUsed;
  if (auto it = unreadable_highest_.find(key); it != unreadable_highest_.end()) {
    it->second = std::max(it->second, number);
  }
}

}  // namespace wfy::netmail
