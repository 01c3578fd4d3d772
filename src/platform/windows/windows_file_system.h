// The Windows host's file system behind the DOS verbs.
#ifndef WFY_PLATFORM_WINDOWS_WINDOWS_FILE_SYSTEM_H_
#define WFY_PLATFORM_WINDOWS_WINDOWS_FILE_SYSTEM_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/command_line.h"
#include "platform/path_mapping.h"

namespace wfy::platform {

/// Files through the Windows API, which answers most DOS questions itself:
/// "\" and "/", drive letters, UNC paths, letter case, the read-only
/// attribute and error codes are the system's own. Path texts are code page
/// 866, the control file's; a drive whose WFY_DRIVE_x names a folder starts
/// there, any other is the system's own drive. Windows has no unnamed files:
/// aside and scratch files always have a name.
class WindowsFileSystem : public FileSystem {
 public:
  /// `environment` names the drive folders (WFY_DRIVE_C, ...).
  explicit WindowsFileSystem(EnvironmentLookup environment = ProcessEnvironment());

  /// The wide path the Windows file system opens for a path text (drive
  /// variables applied); empty when the text cannot name a file. Every
  /// Windows part that opens a path text goes through it, so that they all
  /// meet the same file.
  std::wstring WideHostPath(std::string_view path) const;

 protected:
  /// From the entry's attributes, without opening it.
  bool DoFileExists(std::string_view path) override;
  bool DoDirectoryExists(std::string_view path) override;
  EntryLookup DoLookupEntry(std::string_view path) override;
  IoStatus DoOpenRead(std::string_view path, std::unique_ptr<InputFile>* file) override;
  IoStatus DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) override;
  /// Appends only; writers that share the file take turns for each write
  /// (TryLockLogTurn).
  IoStatus DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) override;
  /// A file named ".wfy-*.tmp" in the folder, moved to its name by a move
  /// that never replaces, and deleted on every other path.
  IoStatus DoCreateAside(std::string_view folder, std::unique_ptr<AsideFile>* file) override;
  /// A file of a unique name in the current folder, for this process alone
  /// and deleted by the system when it is closed.
  IoStatus DoCreateScratch(std::unique_ptr<ScratchFile>* file) override;
  IoStatus DoListFolder(std::string_view folder, std::vector<std::string>* names) override;
  /// FlushFileBuffers of a handle of the folder; where the file system
  /// refuses to flush a folder (ERROR_INVALID_FUNCTION and the like) there
  /// is nothing to do, as moves into it write through.
  IoStatus DoFlushFolder(std::string_view folder) override;
  /// From GetFileAttributesExW: ftLastWriteTime, and its local time by the
  /// system's time zone.
  IoStatus DoStampOf(std::string_view path, FileStamp* stamp) override;
  /// LockFileEx on the first byte, tried every kLockRetry; the file's
  /// identity (volume and file index) against what the path names now.
  IoStatus DoLockFile(std::string_view path, std::chrono::milliseconds wait, std::unique_ptr<FileLock>* lock,
                      bool* held) override;
  /// DeleteFileW of a leftover, CREATE_NEW, FlushFileBuffers, then
  /// MoveFileExW that replaces and writes through, and the folder's flush.
  IoStatus DoCreateReplacement(std::string_view path, std::string_view aside_path,
                               std::unique_ptr<ReplacementFile>* file) override;

 private:
  EnvironmentLookup environment_;
};

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_WINDOWS_WINDOWS_FILE_SYSTEM_H_
