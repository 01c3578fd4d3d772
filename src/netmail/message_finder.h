// Finding a message that is already in a folder, for a run that looks
// whether a run killed in the middle of its work put it there.
#ifndef WFY_NETMAIL_MESSAGE_FINDER_H_
#define WFY_NETMAIL_MESSAGE_FINDER_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "text/short_text.h"

namespace wfy::netmail {

/// True when two stored messages are the same message: equal bytes but for
/// the header fields a mail reader changes as the sysop reads and answers
/// it (times read, reply to, attribute, next reply).
bool SameMessage(std::string_view a, std::string_view b);

/// Looks for messages among the "N.msg" files of folders; each folder is
/// read once, when first asked about.
class MessageFinder {
 public:
  /// The path text of a message in `folder` (with or without its trailing
  /// backslash) that is the same message as `bytes`; nothing when there is
  /// none. A file that cannot be read counts as another message.
  std::optional<ShortText> Find(platform::FileSystem& fs, const ShortText& folder, std::string_view bytes);
  /// Tells of a message put in place since the folder was read.
  void Add(const ShortText& folder, const ShortText& path, std::string_view bytes);

 private:
  struct Known {
    ShortText path;
    std::uint64_t size;
    std::uint64_t hash;
  };
  std::vector<Known>& Read(platform::FileSystem& fs, const ShortText& folder);

  std::map<std::string, std::vector<Known>> folders_;  // by folder text, letter case folded
};

}  // namespace wfy::netmail

#endif  // WFY_NETMAIL_MESSAGE_FINDER_H_
