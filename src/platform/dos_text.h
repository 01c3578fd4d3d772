// Reading DOS text files: the one reader every text file goes through.
#ifndef WFY_PLATFORM_DOS_TEXT_H_
#define WFY_PLATFORM_DOS_TEXT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "text/short_text.h"

namespace wfy::platform {

inline constexpr char kCtrlZ = 26;
inline constexpr std::string_view kLineEnd = "\r\n";

/// A part of a line's first 255 bytes, looked at in place: its bytes from
/// `at` on, `length` of them or fewer where the line ends first (as
/// ShortText::Sub cuts them).
struct LineField {
  std::size_t at = 0;
  std::size_t length = 0;
};

/// How readers search for line starts: bytes one by one, or many at a time
/// with the processor's vector instructions.
enum class LineSearch { kPlain, kSse2, kAvx2 };

/// The searches this processor can run, the fastest last.
std::vector<LineSearch> AvailableLineSearches();
/// Makes readers made from now on use `search`, one of AvailableLineSearches
/// (for tests and measurements); by default they use the fastest.
void UseLineSearch(LineSearch search);

/// Reads a DOS text file as its sysop sees it: a line ends at CR LF, at a CR
/// alone and at an LF alone (LF CR is two line ends), so a file that passed
/// through a Unix tool is read line by line too. A Ctrl-Z byte ends the file
/// only where nothing but Ctrl-Z, CR and LF bytes follows it (the mark DOS
/// editors leave at the end). Ctrl-Z bytes at the start of a line are not part
/// of it: they are such a mark after which a program appended more lines, and
/// the line is read as if they were not there. Anywhere else a Ctrl-Z is an
/// ordinary byte, so a line-noise byte in the middle loses nothing after it.
/// A read failure throws IoFailure naming `path`. Reads through a fixed
/// buffer, so memory stays flat whatever the file's size (a run of CR, LF and
/// Ctrl-Z bytes longer than the buffer is held whole until its end is seen).
/// A file that grows while it is read may show the new bytes; one cut short
/// ends where the system's reads end, without an error.
class DosTextReader {
 public:
  /// Large enough that the system's copy into it costs little per byte,
  /// small enough to stay in the processor's cache while it is searched.
  static constexpr std::size_t kBufferSize = 256 * 1024;

  /// `buffer_size` is for tests that want refills at small offsets.
  DosTextReader(InputFile& file, std::string path, std::size_t buffer_size = kBufferSize);

  /// True at the end of the file or at the Ctrl-Z that ends it.
  bool AtEnd();
  /// The next byte, or -1 at the end; at a line start, the first byte after
  /// the line's Ctrl-Z bytes.
  int Peek();
  /// Consumes the byte Peek shows (nothing at the end).
  void Skip();
  /// The rest of the current line, at most 255 bytes; what is longer is
  /// skipped (the text is then marked cut), and the line end is consumed.
  ShortText ReadLine();
  /// The same into `line`, reusing its storage (for reading long files).
  void ReadLine(ShortText& line);
  /// Up to 255 bytes of the current line. The line end is consumed only when it
  /// follows directly; otherwise the rest of the line is the next piece.
  /// `line_done`, when given, tells whether the line ended with this piece.
  ShortText ReadPiece(bool* line_done = nullptr);
  /// Consumes the rest of the current line whole, however long, and its line
  /// end; `line` is set to it without the line end. False, with nothing
  /// consumed, at the end of the file. `line` stays valid until the next call
  /// on this reader: it points into the buffer where the line is there whole,
  /// else into a copy the reader holds.
  bool ReadWholeLine(std::string_view* line);
  /// True when the bytes from the current position on begin with `prefix`;
  /// nothing is consumed. At a line start, it tells what the line begins with
  /// (after its Ctrl-Z bytes) without reading it.
  bool NextBytesAre(std::string_view prefix);
  /// Skips whole lines, from the current position on (it counts as a line
  /// start), up to the first that begins with `prefix`; false when the end
  /// comes first. The prefix's first byte is none of CR, LF and Ctrl-Z. The
  /// buffer is searched in bulk for line starts that hold that byte, so
  /// skipped lines cost no call of their own and are never copied.
  bool SkipToLineStartingWith(std::string_view prefix);
  /// The same (`prefix` not empty), and passes over the lines whose `field`
  /// is not `text`: they are looked at in place, never copied.
  bool SkipToLineStartingWith(std::string_view prefix, LineField field, std::string_view text);

 private:
  /// Passes over the Ctrl-Z bytes that begin the line at the position.
  void SkipMarksAtLineStart();
  /// Makes a byte of text available (after a line start's Ctrl-Z bytes);
  /// false at the end of the file.
  bool Fill();
  /// Makes at least `count` bytes available, reading on; false at the end.
  bool Ensure(std::size_t count);
  /// After bytes from `from` on were read: where the bytes that may be the
  /// file's closing Ctrl-Z mark begin (they are held back until the bytes
  /// after them are seen).
  void HoldPossibleEndMark(std::size_t from);
  /// Appends bytes up to the line end (or the end) to `out`, at most `limit`.
  void TakeUntilLineEnd(std::string* out, std::size_t limit);
  /// Consumes the line end if one follows: CR LF, CR or LF.
  void SkipLineEnd();
  /// Consumes everything up to the line end, then the line end.
  void SkipRestOfLine();
  /// Consumes the rest of the file; returns false.
  bool SkipToEnd();

  InputFile& file_;
  std::string path_;
  std::size_t (*next_candidate_)(const char*, std::size_t, std::size_t, char);  // the line search in use
  std::string scratch_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;     // the end of the bytes known to be text
  std::size_t filled_ = 0;  // the end of the bytes read; those past end_ are held
  bool eof_ = false;        // the file's last byte has been read
  bool marks_may_follow_ = true;  // at a line start, its Ctrl-Z bytes not yet passed over
};

/// Opens `path` for reading; a failure throws IoFailure ("opening").
std::unique_ptr<InputFile> OpenForReading(FileSystem& fs, const ShortText& path);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_DOS_TEXT_H_
