#include "platform/dos_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define WFY_AVX2_SEARCH 1
#endif

#include "platform/io_failure.h"

namespace wfy::platform {
namespace {

// The searches for candidate line starts: positions that hold `first` right
// after a CR, an LF or a Ctrl-Z, so that a byte inside a line (the "-" of
// "e-mail") costs nothing. After a CR or an LF a candidate starts a line;
// after a Ctrl-Z it may (FindLineStart tells). Each gives the first candidate
// from `at` on, before `end`, or `end`; it looks at the byte before `at`.
std::size_t NextCandidatePlain(const char* base, std::size_t at, std::size_t end, char first) {
  while (at < end) {
    const void* hit = std::memchr(base + at, first, end - at);
    if (hit == nullptr) return end;
    at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    const char before = base[at - 1];
    if (before == '\r' || before == '\n' || before == kCtrlZ) return at;
    ++at;
  }
  return end;
}

#if defined(__SSE2__)
std::size_t NextCandidateSse2(const char* base, std::size_t at, std::size_t end, char first) {
  const __m128i want = _mm_set1_epi8(first);
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  for (; at + 16 <= end; at += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at - 1));
    const __m128i after_mark = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(before, lf)),
                                            _mm_cmpeq_epi8(before, ctrl_z));
    const int found = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, want), after_mark));
    if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
  }
  return NextCandidatePlain(base, at, end, first);
}
#endif

#if defined(WFY_AVX2_SEARCH)
// The candidates among the 32 positions from `at`, as a byte mask.
__attribute__((target("avx2"))) inline __m256i CandidatesAvx2(const char* at, __m256i want) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
  const __m256i after_line_end = _mm256_or_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8('\r')),
                                                 _mm256_cmpeq_epi8(before, _mm256_set1_epi8('\n')));
  const __m256i after_mark = _mm256_or_si256(after_line_end, _mm256_cmpeq_epi8(before, _mm256_set1_epi8(kCtrlZ)));
  return _mm256_and_si256(_mm256_cmpeq_epi8(here, want), after_mark);
}

// Only called where the processor has AVX2. Two blocks of 32 positions a
// round, tested together: candidates are rare.
__attribute__((target("avx2"))) std::size_t NextCandidateAvx2(const char* base, std::size_t at, std::size_t end,
                                                              char first) {
  const __m256i want = _mm256_set1_epi8(first);
  for (; at + 64 <= end; at += 64) {
    const __m256i low = CandidatesAvx2(base + at, want);
    const __m256i high = CandidatesAvx2(base + at + 32, want);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any)) continue;
    const std::uint64_t found = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                                std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
    return at + static_cast<std::size_t>(std::countr_zero(found));
  }
  return NextCandidatePlain(base, at, end, first);
}
#endif

using CandidateSearch = std::size_t (*)(const char*, std::size_t, std::size_t, char);

CandidateSearch SearchFor(LineSearch search) {
  switch (search) {
#if defined(__SSE2__)
    case LineSearch::kSse2: return NextCandidateSse2;
#endif
#if defined(WFY_AVX2_SEARCH)
    case LineSearch::kAvx2: return NextCandidateAvx2;
#endif
    default: return NextCandidatePlain;
  }
}

CandidateSearch& ChosenSearch() {
  static CandidateSearch chosen = SearchFor(AvailableLineSearches().back());
  return chosen;
}

// True when the text of a line begins at `at` (> `low`): the byte before it
// ends a line, or it follows a run of Ctrl-Z bytes that begins a line (an end
// mark after which a program appended lines). `low` is where the known bytes
// begin; a run that reaches back to it is text: there the search began inside
// a line (a line start's own run is passed over before the search), or a
// refill kept a byte that is never a Ctrl-Z. The byte at `at` is neither CR
// nor LF.
bool LineTextStartsAt(const char* base, std::size_t low, std::size_t at) {
  std::size_t before = at - 1;
  while (base[before] == kCtrlZ) {
    if (before == low) return false;
    --before;
  }
  return base[before] == '\r' || base[before] == '\n';
}

// The first position from `at` (> `low`) on, before `end`, that holds `first`
// (neither CR, LF nor Ctrl-Z) and begins a line's text; `end` when there is
// none. A candidate after a Ctrl-Z, which is rare, is looked at byte by byte.
std::size_t FindLineStart(CandidateSearch next_candidate, const char* base, std::size_t low, std::size_t at,
                          std::size_t end, char first) {
  for (;; ++at) {
    at = next_candidate(base, at, end, first);
    if (at == end || base[at - 1] != kCtrlZ || LineTextStartsAt(base, low, at)) return at;
  }
}

// Length of the run before the first CR or LF.
std::size_t LineEnd(const char* start, std::size_t length) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; at + 16 <= length; at += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + at));
    const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(here, lf)));
    if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
  }
#endif
  for (; at < length; ++at) {
    if (start[at] == '\r' || start[at] == '\n') return at;
  }
  return length;
}

// True when the line at `line`, of which `known` bytes are known (the text
// ends after them, or the line is longer), holds `text` as `field`.
bool FieldIs(const char* line, std::size_t known, LineField field, std::string_view text) {
  // The field stops where the line does: at its line end, or where the text
  // ends.
  const std::size_t line_length = LineEnd(line, std::min(known, field.at + field.length));
  const std::size_t from = std::min(field.at, line_length);
  return std::string_view(line + from, line_length - from) == text;
}

// True when the line at `line`, of which `known` bytes are known, begins with
// `prefix` and holds `text` as `field` (`field.length` 0: any field). Byte by
// byte: the few bytes looked at cost less than calls would.
inline bool LineMatches(const char* line, std::size_t known, std::string_view prefix, LineField field,
                        std::string_view text) {
  if (known < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (line[i] != prefix[i]) return false;
  }
  if (field.length == 0) return true;
  // Nearly every line differs from `text` in the field's first bytes: a
  // difference there rejects it, whether or not the line ends inside the
  // field (it is then shorter than `text`), before its end is looked for.
  const std::size_t comparable = std::min(text.size(), known > field.at ? known - field.at : 0);
  for (std::size_t i = 0; i < comparable; ++i) {
    if (line[field.at + i] != text[i]) return false;
  }
  return FieldIs(line, known, field, text);
}
}  // namespace

std::vector<LineSearch> AvailableLineSearches() {
  std::vector<LineSearch> searches = {LineSearch::kPlain};
#if defined(__SSE2__)
  searches.push_back(LineSearch::kSse2);
#endif
#if defined(WFY_AVX2_SEARCH)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) searches.push_back(LineSearch::kAvx2);
#endif
  return searches;
}

void UseLineSearch(LineSearch search) { ChosenSearch() = SearchFor(search); }

DosTextReader::DosTextReader(InputFile& file, std::string path, std::size_t buffer_size)
    : file_(file),
      path_(std::move(path)),
      next_candidate_(ChosenSearch()),
      buffer_(new char[buffer_size]),
      capacity_(buffer_size) {}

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

void DosTextReader::SkipMarksAtLineStart() {
  if (!marks_may_follow_) return;
  // Cleared only at a byte of the line's text: a run of Ctrl-Z bytes held as
  // a possible end mark may still turn out to be followed by more lines.
  while (begin_ < end_ || Ensure(1)) {
    if (buffer_[begin_] != kCtrlZ) {
      marks_may_follow_ = false;
      return;
    }
    ++begin_;
  }
}

bool DosTextReader::Fill() {
  SkipMarksAtLineStart();
  return begin_ < end_ || Ensure(1);
}

bool DosTextReader::AtEnd() { return !Fill(); }

int DosTextReader::Peek() { return Fill() ? static_cast<unsigned char>(buffer_[begin_]) : -1; }

void DosTextReader::Skip() {
  if (!Fill()) return;
  const char c = buffer_[begin_++];
  // A CR with an LF right after it has not ended its line yet.
  if (c == '\n' || (c == '\r' && !(Ensure(1) && buffer_[begin_] == '\n'))) marks_may_follow_ = true;
}

bool DosTextReader::SkipToLineStartingWith(std::string_view prefix) {
  if (prefix.empty()) return Fill();
  return SkipToLineStartingWith(prefix, LineField{}, {});
}

bool DosTextReader::SkipToLineStartingWith(std::string_view prefix, LineField field, std::string_view text) {
  // The bytes a line start must show to be judged.
  const std::size_t look = std::max(prefix.size(), field.at + field.length);
  // The current position starts a line.
  SkipMarksAtLineStart();
  Ensure(look);
  if (end_ - begin_ < prefix.size()) return SkipToEnd();
  if (LineMatches(buffer_.get() + begin_, end_ - begin_, prefix, field, text)) return true;
  // The other line starts that hold the prefix's first byte are found in bulk.
  // Positions before `next` are examined; at a refill the last of them is
  // kept, for the look at the byte before a position. It is never a Ctrl-Z:
  // the bytes known to be text never end with one (a run of them at the end
  // of what was read is held as a possible end mark).
  std::size_t next = begin_ + 1;
  for (;;) {
    std::size_t at = FindLineStart(next_candidate_, buffer_.get(), begin_, next, end_, prefix[0]);
    if (at == end_) {
      begin_ = end_ - 1;
      if (!Ensure(2)) return SkipToEnd();
      next = begin_ + 1;
      continue;
    }
    if (end_ - at < look) {
      // The candidate runs past the buffer: read on from it.
      begin_ = at;
      Ensure(look);
      at = begin_;
      if (end_ - at < prefix.size()) return SkipToEnd();
    }
    if (LineMatches(buffer_.get() + at, end_ - at, prefix, field, text)) {
      begin_ = at;
      marks_may_follow_ = false;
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
    if (n < want) return;  // stopped at a line end
  }
}

void DosTextReader::SkipLineEnd() {
  const int next = Peek();
  if (next != '\r' && next != '\n') return;
  ++begin_;
  if (next == '\r' && Peek() == '\n') ++begin_;
  marks_may_follow_ = true;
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
    const int next = Peek();
    longer = next != '\r' && next != '\n' && next != -1;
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
  if (line_done != nullptr) *line_done = next == '\r' || next == '\n' || next == -1;
  return ShortText(scratch_);
}

bool DosTextReader::ReadWholeLine(std::string_view* line) {
  if (!Fill()) return false;
  const char* start = buffer_.get() + begin_;
  const std::size_t available = end_ - begin_;
  const std::size_t length = LineEnd(start, available);
  // The line and its line end are in the buffer. (A CR as the last byte may
  // have its LF in the next read, which would move the bytes.)
  if (length < available && (start[length] == '\n' || length + 1 < available)) {
    *line = std::string_view(start, length);
    begin_ += length;
    SkipLineEnd();
    return true;
  }
  scratch_.clear();
  TakeUntilLineEnd(&scratch_, std::string::npos);
  SkipLineEnd();
  *line = scratch_;
  return true;
}

bool DosTextReader::NextBytesAre(std::string_view prefix) {
  SkipMarksAtLineStart();
  return Ensure(prefix.size()) && std::memcmp(buffer_.get() + begin_, prefix.data(), prefix.size()) == 0;
}

std::unique_ptr<InputFile> OpenForReading(FileSystem& fs, const ShortText& path) {
  std::unique_ptr<InputFile> file;
  CheckIo(fs.OpenRead(path, &file), "opening", path.view());
  return file;
}

}  // namespace wfy::platform
