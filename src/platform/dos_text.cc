#include "platform/dos_text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/io_failure.h"

namespace wfy::platform {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;

// The first position from `at` on, before `end`, that holds `first` and starts
// a line: it follows a CR, or a CR LF (an LF alone is text); `end` when there
// is none. `low` < `at` is where the known bytes begin: an LF at `low` is text.
std::size_t FindLineStart(const char* base, std::size_t low, std::size_t at, std::size_t end, char first) {
  auto starts_line = [&](std::size_t p) {
    const char before = base[p - 1];
    return before == '\r' || (before == '\n' && p - 1 > low && base[p - 2] == '\r');
  };
  if (at == low + 1 && at < end) {
    if (base[at] == first && starts_line(at)) return at;
    ++at;
  }
#if defined(__SSE2__)
  // Sixteen positions at a time, each with the two bytes before it, so that
  // the first byte inside a line (a "-" in "e-mail") costs nothing.
  const __m128i want = _mm_set1_epi8(first);
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; at + 16 <= end; at += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at - 1));
    const __m128i two_before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at - 2));
    const __m128i after_cr_lf = _mm_and_si128(_mm_cmpeq_epi8(before, lf), _mm_cmpeq_epi8(two_before, cr));
    const __m128i line_start = _mm_or_si128(_mm_cmpeq_epi8(before, cr), after_cr_lf);
    const int found = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, want), line_start));
    if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
  }
#endif
  while (at < end) {
    const void* hit = std::memchr(base + at, first, end - at);
    if (hit == nullptr) return end;
    at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    if (starts_line(at)) return at;
    ++at;
  }
  return end;
}

// Length of the run before the first CR (a vectorised scan).
std::size_t LineEnd(const char* start, std::size_t length) {
  const void* cr = std::memchr(start, '\r', length);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : length;
}
}  // namespace

DosTextReader::DosTextReader(InputFile& file, std::string path)
    : file_(file), path_(std::move(path)), buffer_(new char[kBufferSize]), capacity_(kBufferSize) {}

bool DosTextReader::Ensure(std::size_t count) {
  while (end_ - begin_ < count && !eof_) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, filled_ - begin_);
    end_ -= begin_;
    filled_ -= begin_;
    begin_ = 0;
    if (filled_ == capacity_) {
      // Only a run of end-mark bytes as long as the buffer gets here.
      std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
      std::memcpy(larger.get(), buffer_.get(), filled_);
      buffer_ = std::move(larger);
      capacity_ *= 2;
    }
    std::size_t got = 0;
    CheckIo(file_.Read(buffer_.get() + filled_, capacity_ - filled_, &got), "reading", path_);
    if (got == 0) {
      eof_ = true;  // held bytes, if any, were the end mark: they stay unread
      break;
    }
    filled_ += got;
    HoldPossibleEndMark(filled_ - got);
  }
  return end_ - begin_ >= count;
}

void DosTextReader::HoldPossibleEndMark(std::size_t from) {
  auto mark_byte = [](char c) { return c == kCtrlZ || c == '\r' || c == '\n'; };
  const char* base = buffer_.get();
  std::size_t run = filled_;
  while (run > from && mark_byte(base[run - 1])) --run;
  // New bytes that all may belong to the mark leave what was held held.
  if (run == from && end_ < from) return;
  const void* ctrl_z = std::memchr(base + run, kCtrlZ, filled_ - run);
  end_ = ctrl_z ? static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - base) : filled_;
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
  // The other line starts that hold the prefix's first byte are found in bulk.
  // Positions before `next` are examined; at a refill the last two of them are
  // kept, for the look at the bytes before a position.
  std::size_t next = begin_ + 1;
  for (;;) {
    std::size_t at = FindLineStart(buffer_.get(), begin_, next, end_, prefix[0]);
    if (at == end_) {
      begin_ = end_ - std::min<std::size_t>(end_ - begin_, 2);
      const std::size_t kept = end_ - begin_;
      if (!Ensure(kept + 1)) return SkipToEnd();
      next = begin_ + kept;
      continue;
    }
    if (end_ - at < need) {
      // The candidate runs past the buffer: read on from it.
      begin_ = at;
      if (!Ensure(need)) return SkipToEnd();
      at = begin_;
    }
    if (std::memcmp(buffer_.get() + at, prefix.data(), need) == 0) {
      begin_ = at;
      return true;
    }
    next = at + 1;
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
  bool longer = false;
  // Short of the limit it stopped at the line end (or the file's end).
  if (scratch_.size() < ShortText::kMaxLength) {
    SkipLineEnd();
  } else {
    longer = Peek() != '\r' && Peek() != -1;
    SkipRestOfLine();
  }
  line.Assign(scratch_);
  if (longer) line.MarkCut();
}

ShortText DosTextReader::ReadPiece(bool* line_done) {
  scratch_.clear();
  TakeUntilLineEnd(&scratch_, ShortText::kMaxLength);
  const int next = Peek();
  SkipLineEnd();
  if (line_done != nullptr) *line_done = next == '\r' || next == -1;
  return ShortText(scratch_);
}

bool DosTextReader::NextBytesAre(std::string_view prefix) {
  return Ensure(prefix.size()) && std::memcmp(buffer_.get() + begin_, prefix.data(), prefix.size()) == 0;
}

std::unique_ptr<InputFile> OpenForReading(FileSystem& fs, const ShortText& path) {
  std::unique_ptr<InputFile> file;
  CheckIo(fs.OpenRead(path, &file), "opening", path.view());
  return file;
}

}  // namespace wfy::platform
