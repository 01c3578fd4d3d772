// Reading DOS text files: the one reader every text file goes through.
#ifndef WFY_PLATFORM_DOS_TEXT_H_
#define WFY_PLATFORM_DOS_TEXT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/short_text.h"

namespace wfy::platform {

inline constexpr char kCtrlZ = 26;
inline constexpr std::string_view kLineEnd = "\r\n";

/// Reads a DOS text file as DOS programs do: a line ends at CR, and an LF right
/// after that CR belongs to the line end (an LF alone is an ordinary byte); a
/// Ctrl-Z byte ends the file. A read failure throws IoFailure naming `path`.
/// Reads through a fixed buffer, so memory stays flat whatever the file's size.
class DosTextReader {
 public:
  DosTextReader(InputFile& file, std::string path);

  /// True at the end of the file or at a Ctrl-Z.
  bool AtEnd();
  /// The next byte, or -1 at the end.
  int Peek();
  /// Consumes one byte (nothing at the end).
  void Skip();
  /// The rest of the current line, at most 255 bytes; what is longer is
  /// skipped (the text is then marked cut), and the line end is consumed.
  ShortText ReadLine();
  /// The same into `line`, reusing its storage (for reading long files).
  void ReadLine(ShortText& line);
  /// Up to 255 bytes of the current line. The line end is consumed only when it
  /// follows directly; otherwise the rest of the line is the next piece.
  ShortText ReadPiece();
  /// Skips whole lines, from the current position on (it counts as a line
  /// start), up to the first that begins with `prefix`; false when the end
  /// comes first. The buffer is searched in bulk for line starts that hold the
  /// prefix's first byte, so skipped lines cost no call of their own and are
  /// never copied.
  bool SkipToLineStartingWith(std::string_view prefix);

 private:
  bool Fill();  // false at the end of the file
  /// Makes at least `count` bytes available, reading on; false at the end.
  bool Ensure(std::size_t count);
  /// Appends bytes up to the line end (or the end) to `out`, at most `limit`.
  void TakeUntilLineEnd(std::string* out, std::size_t limit);
  /// Consumes a CR and the LF right after it, if the next byte is a CR.
  void SkipLineEnd();
  /// Consumes everything up to the line end, then the line end.
  void SkipRestOfLine();
  /// Consumes the rest of the file; returns false.
  bool SkipToEnd();

  InputFile& file_;
  std::string path_;
  std::string scratch_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

/// Opens `path` for reading; a failure throws IoFailure ("opening").
std::unique_ptr<InputFile> OpenForReading(FileSystem& fs, const ShortText& path);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_DOS_TEXT_H_
