// The file system as the program sees it: DOS verbs on path texts.
#ifndef WFY_PLATFORM_FILE_SYSTEM_H_
#define WFY_PLATFORM_FILE_SYSTEM_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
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
  /// Readies the next write, of up to `bytes` bytes, before something is
  /// done that it must tell of: the disk's room for it is taken now (where
  /// the file system can set room aside), and where writers take turns, the
  /// turn is taken now and kept to that write. A failure here (a full disk,
  /// a turn not had) is the write's own failure, told while nothing depends
  /// on it yet; an interruption may end the wait for a turn.
  virtual IoStatus ReserveNextWrite(std::size_t bytes) = 0;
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

/// A private scratch file: written, then read back through the same open
/// file. It has no name anybody could open, and is gone once dropped or
/// closed. Reading and writing share one position.
class ScratchFile : public InputFile {
 public:
  /// Writes all bytes at the position, or fails.
  virtual IoStatus Write(std::string_view bytes) = 0;
  /// Moves the position to `offset` bytes from the start: reading and
  /// writing go on from there. Reading past the end gives no bytes.
  virtual IoStatus Seek(std::uint64_t offset) = 0;
};

/// What a file's entry says of it, to tell whether the file changed since.
struct FileStamp {
  std::uint64_t size = 0;
  /// The last modification as the system keeps it, for comparing: nanoseconds
  /// since 1970-01-01 UTC, in the system's own steps (100 ns on Windows).
  std::int64_t modified = 0;
  /// The same moment in the host's local time, for its day.
  DateTime modified_local;

  /// Size and `modified` only: the local time follows from `modified`, and
  /// differs for the same file when the host's time zone moved in between.
  friend bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.size == b.size && a.modified == b.modified;
  }
};

/// A lock held on a lock file; destroying it lets the next process take it.
class FileLock {
 public:
  virtual ~FileLock() = default;
  /// True while the path it was taken on still names the very file locked:
  /// false once the lock file was deleted, or replaced by another file of
  /// that name (a lock on a file nobody can open any more keeps nobody out).
  virtual bool StillHeld() = 0;
};

/// How often LockFile tries again while another process holds the lock.
inline constexpr std::chrono::milliseconds kLockRetry{100};

/// A new copy of a file, written aside under a fixed name in its folder and
/// then renamed over it. Dropped uncommitted, the copy aside is removed.
class ReplacementFile {
 public:
  virtual ~ReplacementFile() = default;
  /// Writes all bytes or fails.
  virtual IoStatus Write(std::string_view bytes) = 0;
  /// Flushes the copy to the disk, renames it over the file (which may be
  /// missing) and flushes the folder, so that a power cut leaves the old
  /// file or the new one whole. It checks for an interruption before the
  /// flush and never after: a replacement under way is finished. A failure
  /// before the rename leaves the old file as it was; a failed folder flush
  /// leaves the new one in place. A commit is tried once: whatever its
  /// outcome, writing or committing again gives kFileNotOpen.
  virtual IoStatus Commit() = 0;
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
  /// Starts a file aside in `folder` (with or without its trailing
  /// backslash), with the permissions of a new file.
  IoStatus CreateAside(const ShortText& folder, std::unique_ptr<AsideFile>* file);
  /// Creates a scratch file in the current folder, readable by its owner only.
  IoStatus CreateScratch(std::unique_ptr<ScratchFile>* file);
  /// The names of the entries in a folder (any kind, "." and ".." left out),
  /// in no particular order. A file system that cannot list a folder says so
  /// with an error; callers then learn what they need entry by entry.
  IoStatus ListFolder(const ShortText& folder, std::vector<std::string>* names);
  /// Flushes a folder's entries to the disk (with or without its trailing
  /// backslash), so that the names just given in it survive a power cut.
  /// Checks for no interruption: it finishes a step already taken. A failure
  /// is kDiskWriteError.
  IoStatus FlushFolder(const ShortText& folder);

  /// The stamp of a regular file, from its entry without opening it. A
  /// missing file is kFileNotFound in an existing folder and kPathNotFound
  /// otherwise (as LookupEntry tells them); a folder or a device is
  /// kAccessDenied. A read-only file has a stamp like any other.
  IoStatus StampOf(const ShortText& path, FileStamp* stamp);

  /// Takes an exclusive lock on the lock file at `path`, which is created
  /// empty when missing and is never renamed or removed by us. It is opened
  /// for reading only, so that a run as another user who may write the
  /// folder takes it too, even where the file is read-only to that user.
  /// While another holder (another process, or another lock of this one)
  /// has it, tries again every kLockRetry until `wait` has passed, then sets
  /// `*held` and leaves `*lock` empty (a lock it held before is let go
  /// first). An interruption ends the wait (CheckInterrupted throws). Once
  /// locked, the file must still be the one at `path`: one deleted or
  /// replaced meanwhile is let go, and the file now at the path is taken
  /// instead, within the same wait. A folder or a device at `path` is
  /// kAccessDenied, a missing folder kPathNotFound.
  IoStatus LockFile(const ShortText& path, std::chrono::milliseconds wait, std::unique_ptr<FileLock>* lock,
                    bool* held);

  /// Starts a replacement of the file `path`, written aside at `aside_path`
  /// in the same folder. This is the one exception to "nothing that is there
  /// is ever replaced", for the program's own files: whatever is at
  /// `aside_path` (a copy a killed run left) is removed first, never
  /// followed if it is a link, and the aside file is then created
  /// exclusively with the permissions of a new file. A folder at
  /// `aside_path` is kAccessDenied, a missing folder kPathNotFound.
  IoStatus CreateReplacement(const ShortText& path, const ShortText& aside_path,
                             std::unique_ptr<ReplacementFile>* file);

 protected:
  // Each implementation's own work, on the path text as given.
  virtual bool DoFileExists(std::string_view path) = 0;
  virtual bool DoDirectoryExists(std::string_view path) = 0;
  virtual EntryLookup DoLookupEntry(std::string_view path) = 0;
  virtual IoStatus DoOpenRead(std::string_view path, std::unique_ptr<InputFile>* file) = 0;
  virtual IoStatus DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) = 0;
  virtual IoStatus DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) = 0;
  virtual IoStatus DoCreateAside(std::string_view folder, std::unique_ptr<AsideFile>* file) = 0;
  virtual IoStatus DoCreateScratch(std::unique_ptr<ScratchFile>* file) = 0;
  virtual IoStatus DoListFolder(std::string_view folder, std::vector<std::string>* names) = 0;
  virtual IoStatus DoFlushFolder(std::string_view folder) = 0;
  virtual IoStatus DoStampOf(std::string_view path, FileStamp* stamp) = 0;
  virtual IoStatus DoLockFile(std::string_view path, std::chrono::milliseconds wait,
                              std::unique_ptr<FileLock>* lock, bool* held) = 0;
  virtual IoStatus DoCreateReplacement(std::string_view path, std::string_view aside_path,
                                       std::unique_ptr<ReplacementFile>* file) = 0;
};

/// Reads a whole file into `bytes`, but no more than `limit` bytes: a caller
/// that only needs to know a file is too long asks for one byte more than it takes.
IoStatus ReadWholeFile(FileSystem& fs, const ShortText& path, std::string* bytes, std::size_t limit);

/// True when `path` names a folder that can be entered; one trailing
/// separator is ignored, so the empty text and a lone "\" are true.
bool DirectoryExists(FileSystem& fs, ShortText path);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_FILE_SYSTEM_H_
