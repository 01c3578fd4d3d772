#include "platform/dos_text.h"

#include <algorithm>
#include <cstring>

#include "platform/io_failure.h"

namespace wfy::platform {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;

// Length of the run before the first CR (a vectorised scan).
std::size_t LineEnd(const char* start, std::size_t length) {
  const void* cr = std::memchr(start, '\r', length);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : length;
}
}  // namespace

DosTextReader::DosTextReader(InputFile& file, std::string path)
    : file_(file), path_(std::move(path)), buffer_(new char[kBufferSize]) {}

bool DosTextReader::Ensure(std::size_t count) {
  while (end_ - begin_ < count && !eof_) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    std::size_t got = 0;
    CheckIo(file_.Read(buffer_.get() + end_, kBufferSize - end_, &got), "reading", path_);
    if (got == 0) {
      eof_ = true;
      break;
    }
    // A Ctrl-Z ends the file: what follows it is never looked at.
    if (const void* ctrl_z = std::memchr(buffer_.get() + end_, kCtrlZ, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - (buffer_.get() + end_));
      eof_ = true;
    }
    end_ += got;
  }
  return end_ - begin_ >= count;
}

bool DosTextReader::Fill() { return Ensure(1); }

bool DosTextReader::AtEnd() { return !Fill(); }

int DosTextReader::Peek() { return Fill() ? static_cast<unsigned char>(buffer_[begin_]) : -1; }

void DosTextReader::Skip() {
  if (Fill()) ++begin_;
}

bool DosTextReader::SkipToLineStartingWith(std::string_view prefix) {
  const std::size_t need = prefix.size();
  if (need == 0) return Fill();
  // The current position starts a line.
  if (!Ensure(need)) return SkipToEnd();
  if (std::memcmp(buffer_.get() + begin_, prefix.data(), need) == 0) return true;
  // Other line starts are found in bulk: the prefix's first byte, then a look
  // at the two bytes before it. Positions before `next` are examined; at a
  // refill the last two of them are kept, for that look.
  std::size_t next = begin_ + 1;
  for (;;) {
    const char* base = buffer_.get();
    const void* hit = std::memchr(base + next, prefix[0], end_ - next);
    if (hit == nullptr) {
      begin_ = end_ - std::min<std::size_t>(end_ - begin_, 2);
      const std::size_t kept = end_ - begin_;
      if (!Ensure(kept + 1)) return SkipToEnd();
      next = begin_ + kept;
      continue;
    }
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    next = at + 1;
    // A line starts after a CR, or after a CR LF; an LF alone is text. An LF
    // right at begin_ is text too: begin_ is then where the search started.
    const char before = base[at - 1];
    if (before != '\r' && !(before == '\n' && at - 1 > begin_ && base[at - 2] == '\r')) continue;
    if (end_ - at < need) {
      // The candidate runs past the buffer: read on from it.
      begin_ = at;
      if (!Ensure(need)) return SkipToEnd();
      at = begin_;
      next = at + 1;
    }
    if (std::memcmp(buffer_.get() + at, prefix.data(), need) == 0) {
      begin_ = at;
      return true;
    }
  }
}

bool DosTextReader::SkipToEnd() {
  while (Fill()) begin_ = end_;
  return false;
}

void DosTextReader::TakeUntilLineEnd(std::string* out, std::size_t limit) {
  while (out->size() < limit && Fill()) {
    const char* start = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    std::size_t want = std::min(available, limit - out->size());
    std::size_t n = LineEnd(start, want);
    out->append(start, n);
    begin_ += n;
    if (n < want) return;  // stopped at a CR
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
    std::size_t n = LineEnd(start, available);
    begin_ += n;
    if (n < available) break;
  }
  SkipLineEnd();
}

ShortText DosTextReader::ReadLine() {
  ShortText line;
  ReadLine(line);
  return line;
}

void DosTextReader::ReadLine(ShortText& line) {
  scratch_.clear();
  TakeUntilLineEnd(&scratch_, ShortText::kMaxLength);
  SkipRestOfLine();
  line.Assign(scratch_);
}

ShortText DosTextReader::ReadPiece() {
  scratch_.clear();
  TakeUntilLineEnd(&scratch_, ShortText::kMaxLength);
  SkipLineEnd();
  return ShortText(scratch_);
}

std::unique_ptr<InputFile> OpenForReading(FileSystem& fs, const ShortText& path) {
  std::unique_ptr<InputFile> file;
  CheckIo(fs.OpenRead(path, &file), "opening", path.view());
  return file;
}

}  // namespace wfy::platform
