#include "platform/dos_text.h"

#include <cstring>

#include "platform/io_failure.h"

namespace wfy::platform {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}  // namespace

DosTextReader::DosTextReader(InputFile& file, std::string path)
    : file_(file), path_(std::move(path)), buffer_(new char[kBufferSize]) {}

bool DosTextReader::Fill() {
  if (begin_ < end_) return true;
  if (eof_) return false;
  std::size_t got = 0;
  CheckIo(file_.Read(buffer_.get(), kBufferSize, &got), "reading", path_);
  begin_ = 0;
  end_ = got;
  if (got == 0) eof_ = true;
  return got > 0;
}

bool DosTextReader::AtEnd() { return Peek() < 0; }

int DosTextReader::Peek() {
  if (!Fill()) return -1;
  unsigned char c = static_cast<unsigned char>(buffer_[begin_]);
  return c == kCtrlZ ? -1 : c;
}

void DosTextReader::Skip() {
  if (Peek() >= 0) ++begin_;
}

void DosTextReader::TakeUntilLineEnd(std::string* out, std::size_t limit) {
  while (out->size() < limit && Fill()) {
    const char* start = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    std::size_t want = std::min(available, limit - out->size());
    std::size_t n = 0;
    while (n < want && start[n] != '\r' && start[n] != kCtrlZ) ++n;
    out->append(start, n);
    begin_ += n;
    if (n < want) return;  // stopped at a CR or a Ctrl-Z
  }
}

void DosTextReader::SkipLineEnd() {
  if (Peek() != '\r') return;
  ++begin_;
  if (Peek() == '\n') ++begin_;
}

void DosTextReader::SkipRestOfLine() {
  while (Fill()) {
    const char* start = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    std::size_t n = 0;
    while (n < available && start[n] != '\r' && start[n] != kCtrlZ) ++n;
    begin_ += n;
    if (n < available) break;
  }
  SkipLineEnd();
}

ShortText DosTextReader::ReadLine() {
  std::string line;
  TakeUntilLineEnd(&line, ShortText::kMaxLength);
  SkipRestOfLine();
  return ShortText(line);
}

ShortText DosTextReader::ReadPiece() {
  std::string piece;
  TakeUntilLineEnd(&piece, ShortText::kMaxLength);
  SkipLineEnd();
  return ShortText(piece);
}

std::unique_ptr<InputFile> OpenForReading(FileSystem& fs, std::string_view path) {
  std::unique_ptr<InputFile> file;
  CheckIo(fs.OpenRead(path, &file), "opening", path);
  return file;
}

}  // namespace wfy::platform
