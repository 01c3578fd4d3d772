// The POSIX host's file system behind the DOS verbs.
#ifndef WFY_PLATFORM_POSIX_POSIX_FILE_SYSTEM_H_
#define WFY_PLATFORM_POSIX_POSIX_FILE_SYSTEM_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/host_file_system.h"
#include "platform/command_line.h"
#include "platform/path_mapping.h"

namespace wfy::platform {

/// Files through POSIX calls. Path texts are mapped by MapDosPath; a missing
/// path component is then looked up in its parent folder without regard to
/// ASCII letter case (DOS programs write LASTREAD, 5.MSG or Chat.Log in any
/// case), and a created file keeps the name as written. A file without any
/// write permission bit stands for the DOS read-only attribute, for every
/// user including the super-user. Writes go straight to the file.
class PosixFileSystem : public FileSystem {
 public:
  /// `environment` names the drive folders (WFY_DRIVE_C, ...).
  explicit PosixFileSystem(EnvironmentLookup environment = ProcessEnvironment(),
                           TemporaryFiles temporary_files = TemporaryFiles::kUnnamedWhereSupported);

  /// The host path of a path text with letter case resolved; empty when the
  /// drive is unknown.
  std::optional<std::string> ResolvedHostPath(std::string_view path) const { return HostPath(path); }

 protected:
  /// From stat and an access check with the effective ids (faccessat).
  bool DoFileExists(std::string_view path) override;
  bool DoDirectoryExists(std::string_view path) override;
  EntryLookup DoLookupEntry(std::string_view path) override;
  IoStatus DoOpenRead(std::string_view path, std::unique_ptr<InputFile>* file) override;
  IoStatus DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) override;
  /// Refuses (kAccessDenied) a symbolic link that belongs to another user.
  IoStatus DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) override;
  /// An unnamed file in the folder (O_TMPFILE), linked into place through
  /// /proc; or a file named ".wfy-*.tmp" there, put in place with a hard
  /// link (or a rename that replaces nothing) and removed on every path.
  IoStatus DoCreateAside(std::string_view folder, std::unique_ptr<AsideFile>* file) override;
  /// An unnamed file in the current folder, mode 0600; or one of a unique
  /// name there that is removed right after it is opened.
  IoStatus DoCreateScratch(std::unique_ptr<ScratchFile>* file) override;
  IoStatus DoListFolder(std::string_view folder, std::vector<std::string>* names) override;
  /// fsync of the folder; where the file system cannot flush a folder
  /// (EINVAL) there is nothing to do.
  IoStatus DoFlushFolder(std::string_view folder) override;
  /// From stat: st_mtim, and its local time by localtime_r.
  IoStatus DoStampOf(std::string_view path, FileStamp* stamp) override;
  /// flock(LOCK_EX | LOCK_NB), tried every kLockRetry; the file's identity
  /// (device and inode) against what the path names now.
  IoStatus DoLockFile(std::string_view path, std::chrono::milliseconds wait, std::unique_ptr<FileLock>* lock,
                      bool* held) override;
  /// unlink of a leftover, an exclusive create that follows no link, fsync,
  /// rename, and the fsync of the folder as FlushFolder does it.
  IoStatus DoCreateReplacement(std::string_view path, std::string_view aside_path,
                               std::unique_ptr<ReplacementFile>* file) override;

 private:
  /// The host path with letter case resolved; empty when the drive is unknown.
  std::optional<std::string> HostPath(std::string_view path) const;

  EnvironmentLookup environment_;
  TemporaryFiles temporary_files_;
};

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_POSIX_POSIX_FILE_SYSTEM_H_
