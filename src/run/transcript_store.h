// The lines of the chats a scan found to post, held until they are posted.
#ifndef WFY_RUN_TRANSCRIPT_STORE_H_
#define WFY_RUN_TRANSCRIPT_STORE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace wfy::run {

/// Transcripts in memory, and in a private scratch file in the current
/// folder once they outgrow a small limit (so the current folder needs to be
/// writable only for a day of long chats).
class TranscriptStore {
 public:
  explicit TranscriptStore(platform::FileSystem& fs) : fs_(fs) {}

  /// Where the next bytes appended go.
  std::uint64_t size() const { return size_; }
  /// Appends bytes; a failure to keep them throws IoFailure.
  void Append(std::string_view bytes);
  /// The transcripts from `offset` on, to be read until the caller has what
  /// it wants; the input stays usable until the next call of a method here.
  platform::InputFile& ReadFrom(std::uint64_t offset);

 private:
  class MemoryInput;
  class FileInput;

  platform::FileSystem& fs_;
  std::string memory_;
  std::unique_ptr<platform::ScratchFile> file_;
  std::uint64_t size_ = 0;
  std::unique_ptr<platform::InputFile> input_;
};

}  // namespace wfy::run

#endif  // WFY_RUN_TRANSCRIPT_STORE_H_
