// The file system as the program sees it: DOS verbs on path texts.
#ifndef WFY_PLATFORM_FILE_SYSTEM_H_
#define WFY_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace wfy::platform {

/// The three outcomes of looking up one directory entry, as DOS tells them apart
/// (codes 0, 2 and anything else).
enum class EntryLookup { kFound, kFileNotFound, kOtherFailure };

/// A file open for reading. Every call returns a DOS error number (0 = done).
class InputFile {
 public:
  virtual ~InputFile() = default;
  /// Reads up to `size` bytes; `*got` is 0 at the end of the file.
  virtual int Read(char* buffer, std::size_t size, std::size_t* got) = 0;
  virtual int Close() = 0;
};

/// A file open for writing at its end. Every write reaches the file at once.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  /// Writes all bytes or fails.
  virtual int Write(std::string_view bytes) = 0;
  virtual int Close() = 0;
};

/// Path texts are passed exactly as the program built them (backslashes,
/// drive letters); each implementation maps them to its own storage.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// True when the path is a file that opens for reading and writing and is
  /// not read-only; a folder counts as absent.
  virtual bool FileExists(std::string_view path) = 0;
  /// True when the path is a folder that can be entered; "" is true.
  virtual bool DirectoryExists(std::string_view path) = 0;
  /// Looks up an entry of any kind.
  virtual EntryLookup LookupEntry(std::string_view path) = 0;

  virtual int OpenRead(std::string_view path, std::unique_ptr<InputFile>* file) = 0;
  /// Creates a new file; an existing one (in any letter case) is never replaced
  /// and gives kDosAccessDenied.
  virtual int CreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) = 0;
  /// Creates a file, replacing one that is there.
  virtual int CreateOrReplace(std::string_view path, std::unique_ptr<OutputFile>* file) = 0;
  /// Opens an existing file for writing at its end.
  virtual int OpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) = 0;
  virtual int Delete(std::string_view path) = 0;
};

/// Reads a whole file into `bytes`; returns a DOS error number.
int ReadWholeFile(FileSystem& fs, std::string_view path, std::string* bytes);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_FILE_SYSTEM_H_
