#include "netmail/message_finder.h"


#include "netmail/message_number.h"
#include "netmail/msg_header.h"
#include "text/ascii_text.h"
#include "text/path_text.h"

namespace wfy::netmail {
namespace {

// Header bytes that a mail reader rewrites: times read (164-165), and reply
// to, attribute and next reply (184-189).
bool ReaderField(std::size_t at) { return (at >= 164 && at < 166) || (at >= 184 && at < 190); }

// FNV-1a over the bytes, the reader's fields taken as zero.
std::uint64_t Hash(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    hash ^= ReaderField(i) ? 0u : static_cast<unsigned char>(bytes[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

ShortText WithSeparator(ShortText folder) {
  text::DropTrailingSeparator(folder);
  folder.Push('\\');
  return folder;
}

// A whole message file; nothing when it cannot be read.
std::optional<std::string> MessageBytes(platform::FileSystem& fs, const ShortText& path) {
  std::string bytes;
  // Messages are small; a file of many megabytes is none of ours.
  constexpr std::size_t kMostBytes = 16 * 1024 * 1024;
  if (!platform::ReadWholeFile(fs, path, &bytes, kMostBytes).ok()) return std::nullopt;
  return bytes;
}

}  // namespace

bool SameMessage(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !ReaderField(i)) return false;
  }
  return true;
}

std::vector<MessageFinder::Known>& MessageFinder::Read(platform::FileSystem& fs, const ShortText& folder) {
  const std::string key = text::UpperText(folder).str();
  auto it = folders_.find(key);
  if (it != folders_.end()) return it->second;
  std::vector<Known>& known = folders_[key];
  std::vector<std::string> names;
  if (!fs.ListFolder(folder, &names).ok()) return known;
  for (const std::string& name : names) {
    std::uint16_t number;
    if (!MessageNumberOf(name, &number)) continue;
    const ShortText path = folder + name;
    if (path.cut()) continue;
    if (std::optional<std::string> bytes = MessageBytes(fs, path)) known.push_back({path, bytes->size(), Hash(*bytes)});
  }
  return known;
}

std::optional<ShortText> MessageFinder::Find(platform::FileSystem& fs, const ShortText& folder,
                                             std::string_view bytes) {
  const ShortText at = WithSeparator(folder);
  const std::uint64_t hash = Hash(bytes);
  for (const Known& known : Read(fs, at)) {
    if (known.size != bytes.size() || known.hash != hash) continue;
    // The file may have changed since it was read: compare it as it is now.
    std::optional<std::string> now = MessageBytes(fs, known.path);
    if (now && SameMessage(*now, bytes)) return known.path;
  }
  return std::nullopt;
}

void MessageFinder::Add(const ShortText& folder, const ShortText& path, std::string_view bytes) {
  auto it = folders_.find(text::UpperText(WithSeparator(folder)).str());
  if (it != folders_.end()) it->second.push_back({path, bytes.size(), Hash(bytes)});
}

}  // namespace wfy::netmail
