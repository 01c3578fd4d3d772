// The catch-up records of the Windows host.
#ifndef WFY_PLATFORM_WINDOWS_WINDOWS_RECORD_FILES_H_
#define WFY_PLATFORM_WINDOWS_WINDOWS_RECORD_FILES_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/path_mapping.h"
#include "platform/record_files.h"
#include "platform/windows/windows_file_system.h"

namespace wfy::platform {

/// Plain files in the state folder, WFY_STATE_DIR, else %LOCALAPPDATA%\wfy
/// (both read as the system's wide text and used as they are); replaced with
/// MoveFileExW, with LockFileEx on a lock file beside each. Path texts of
/// control files are resolved as a WindowsFileSystem with the same
/// environment opens them, and then as the system names the file it opened
/// (GetFinalPathNameByHandleW), in capitals.
class WindowsRecordFiles : public RecordFiles {
 public:
  /// The records in the state folder named by the process's variables;
  /// `environment` names the drive folders.
  explicit WindowsRecordFiles(EnvironmentLookup environment);
  /// The records in `folder`, a path text.
  WindowsRecordFiles(EnvironmentLookup environment, std::string folder);

  std::string Folder() const override;
  IoStatus MakeFolder() override;
  std::string PathOf(std::string_view name) const override;
  IoStatus ResolveNode(const ShortText& control_path, std::string* node) override;
  IoStatus TakeLock(std::string_view name, std::chrono::milliseconds wait, std::unique_ptr<HeldLock>* lock,
                    bool* held) override;
  IoStatus Read(std::string_view name, std::string* bytes, std::size_t limit) override;
  IoStatus Replace(std::string_view name, std::string_view bytes) override;

 private:
  WindowsFileSystem files_;
  std::wstring folder_;
};

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_WINDOWS_WINDOWS_RECORD_FILES_H_
