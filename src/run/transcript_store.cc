#include "run/transcript_store.h"

#include <algorithm>
#include <cstring>

#include "platform/io_failure.h"

namespace wfy::run {
namespace {

// More than this, and the transcripts go to a file.
constexpr std::size_t kMostInMemory = 1024 * 1024;
// The private file has no name; I/O stop lines call it by the name the
// temporary transcript had on DOS.
constexpr const char* kScratchName = "$$$.$$$";

}  // namespace

class TranscriptStore::MemoryInput : public platform::InputFile {
 public:
  explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
  platform::IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), *got);
    bytes_.remove_prefix(*got);
    return platform::IoStatus();
  }
  platform::IoStatus Close() override { return platform::IoStatus(); }

 private:
  std::string_view bytes_;
};

// Reads the scratch file from where it was put; closing it is the store's.
class TranscriptStore::FileInput : public platform::InputFile {
 public:
  explicit FileInput(platform::ScratchFile& file) : file_(file) {}
  platform::IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    return file_.Read(buffer, size, got);
  }
  platform::IoStatus Close() override { return platform::IoStatus(); }

 private:
  platform::ScratchFile& file_;
};

void TranscriptStore::Append(std::string_view bytes) {
  size_ += bytes.size();
  if (!file_ && memory_.size() + bytes.size() <= kMostInMemory) {
    memory_ += bytes;
    return;
  }
  if (!file_) {
    platform::CheckIo(fs_.CreateScratch(&file_), "creating", kScratchName);
    platform::CheckIo(file_->Write(memory_), "writing", kScratchName);
    memory_.clear();
    memory_.shrink_to_fit();
  }
  platform::CheckIo(file_->Seek(size_ - bytes.size()), "writing", kScratchName);
  platform::CheckIo(file_->Write(bytes), "writing", kScratchName);
}

platform::InputFile& TranscriptStore::ReadFrom(std::uint64_t offset) {
  if (!file_) {
    const auto at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, memory_.size()));
    input_ = std::make_unique<MemoryInput>(std::string_view(memory_).substr(at));
  } else {
    platform::CheckIo(file_->Seek(offset), "reading", kScratchName);
    input_ = std::make_unique<FileInput>(*file_);
  }
  return *input_;
}

}  // namespace wfy::run
