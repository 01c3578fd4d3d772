// The file system as the program sees it: DOS verbs on path texts.
#ifndef WFY_PLATFORM_FILE_SYSTEM_H_
#define WFY_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_failure.h"
#include "text/short_text.h"

namespace wfy::platform {

/// The three outcomes of looking up one directory entry, as DOS tells them apart
/// (codes 0, 2 and anything else).
enum class EntryLookup { kFound, kFileNotFound, kOtherFailure };

/// A file open for reading.
class InputFile {
 public:
  virtual ~InputFile() = default;
  /// Reads up to `size` bytes; `*got` is 0 at the end of the file.
  virtual IoStatus Read(char* buffer, std::size_t size, std::size_t* got) = 0;
  /// Reading after Close gives kFileNotOpen, and so does a second Close.
  virtual IoStatus Close() = 0;
};

/// A file open for writing at its end. Every write reaches the file at once.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  /// Writes all bytes or fails.
  virtual IoStatus Write(std::string_view bytes) = 0;
  /// Flushes what was written to the disk.
  virtual IoStatus Sync() = 0;
  virtual IoStatus Close() = 0;
};

/// A new file written aside in a folder: no name shows it until it is
/// published, so nobody ever sees it partly written. Dropped unpublished, it
/// is discarded and leaves nothing behind.
class AsideFile {
 public:
  virtual ~AsideFile() = default;
  /// Writes all bytes or fails.
  virtual IoStatus Write(std::string_view bytes) = 0;
  /// Flushes the file to disk, then gives it the name `path` (a path text in
  /// the folder it was created in) without replacing anything. When an entry
  /// of that name is there, in any letter case, `*name_taken` is set and the
  /// file stays aside, to be published under another name or dropped. After
  /// a publication the file is closed.
  virtual IoStatus Publish(const ShortText& path, bool* name_taken) = 0;
};

/// A private scratch file: written, then read back from its start through
/// the same open file. It has no name anybody could open, and is gone once
/// dropped or closed.
class ScratchFile : public InputFile {
 public:
  /// Writes all bytes or fails.
  virtual IoStatus Write(std::string_view bytes) = 0;
  /// Goes back to the start, for reading what was written.
  virtual IoStatus Rewind() = 0;
};

/// Path texts are passed exactly as the program built them (backslashes,
/// drive letters); each implementation maps them to its own storage in the
/// protected verbs. The public verbs are the same for every implementation:
/// a path text that was cut at 255 bytes (ShortText::cut) never reaches a
/// file; every verb throws IoFailure (path not found) naming it instead.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// True when the path is a regular file that could be opened for reading
  /// and writing and is not read-only; anything else counts as absent. It is
  /// decided without opening the file.
  bool FileExists(const ShortText& path);
  /// True when the path is a folder that can be entered; "" is true.
  bool DirectoryExists(const ShortText& path);
  /// Looks up an entry of any kind.
  EntryLookup LookupEntry(const ShortText& path);

  /// Opens a regular file for reading; anything else gives kAccessDenied.
  IoStatus OpenRead(const ShortText& path, std::unique_ptr<InputFile>* file);
  /// Creates a new file; an existing one (in any letter case) is never
  /// replaced and gives kAccessDenied.
  IoStatus CreateNew(const ShortText& path, std::unique_ptr<OutputFile>* file);
  /// Opens an existing regular file for writing at its end; a read-only file
  /// gives kAccessDenied.
  IoStatus OpenAppend(const ShortText& path, std::unique_ptr<OutputFile>* file);
  /// Removes a file; a folder or a read-only file gives kAccessDenied.
  IoStatus Delete(const ShortText& path);
  /// Starts a file aside in `folder` (with or without its trailing
  /// backslash), with the permissions of a new file.
  IoStatus CreateAside(const ShortText& folder, std::unique_ptr<AsideFile>* file);
  /// Creates a scratch file in the current folder, readable by its owner only.
  IoStatus CreateScratch(std::unique_ptr<ScratchFile>* file);
  /// The names of the entries in a folder (any kind, "." and ".." left out),
  /// in no particular order.
  IoStatus ListFolder(const ShortText& folder, std::vector<std::string>* names);
  /// Flushes a folder's entries to the disk (with or without its trailing
  /// backslash), so that the names just given in it survive a power cut.
  /// Checks for no interruption: it finishes a step already taken. A failure
  /// is kDiskWriteError.
  IoStatus FlushFolder(const ShortText& folder);

 protected:
  // Each implementation's own work, on the path text as given.
  virtual bool DoFileExists(std::string_view path) = 0;
  virtual bool DoDirectoryExists(std::string_view path) = 0;
  virtual EntryLookup DoLookupEntry(std::string_view path) = 0;
  virtual IoStatus DoOpenRead(std::string_view path, std::unique_ptr<InputFile>* file) = 0;
  virtual IoStatus DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) = 0;
  virtual IoStatus DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) = 0;
  virtual IoStatus DoDelete(std::string_view path) = 0;
  virtual IoStatus DoCreateAside(std::string_view folder, std::unique_ptr<AsideFile>* file) = 0;
  virtual IoStatus DoCreateScratch(std::unique_ptr<ScratchFile>* file) = 0;
  /// A file system that cannot list a folder says so with an error; callers
  /// then learn what they need entry by entry.
  virtual IoStatus DoListFolder(std::string_view folder, std::vector<std::string>* names);
  virtual IoStatus DoFlushFolder(std::string_view folder) = 0;
};

/// Reads a whole file into `bytes`, but no more than `limit` bytes: a caller
/// that only needs to know a file is too long asks for one byte more than it takes.
IoStatus ReadWholeFile(FileSystem& fs, const ShortText& path, std::string* bytes, std::size_t limit);

/// True when `path` names a folder that can be entered; one trailing
/// separator is ignored, so the empty text and a lone "\" are true.
bool DirectoryExists(FileSystem& fs, ShortText path);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_FILE_SYSTEM_H_
