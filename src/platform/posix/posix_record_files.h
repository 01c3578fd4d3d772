// The catch-up records of a POSIX host.
#ifndef WFY_PLATFORM_POSIX_POSIX_RECORD_FILES_H_
#define WFY_PLATFORM_POSIX_POSIX_RECORD_FILES_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/path_mapping.h"
#include "platform/posix/posix_file_system.h"
#include "platform/record_files.h"

namespace wfy::platform {

/// The state folder a POSIX host gives: WFY_STATE_DIR when set, else
/// $XDG_STATE_HOME/wfy (when absolute), else $HOME/.local/state/wfy; empty
/// when none of them is set.
std::string PosixStateFolder(const EnvironmentLookup& environment);

/// Plain files in the state folder, replaced by rename(2), with flock(2) on
/// a lock file beside each. Path texts of control files are resolved as a
/// PosixFileSystem with the same environment resolves them (drive letters,
/// letter case), and then with links settled (realpath).
class PosixRecordFiles : public RecordFiles {
 public:
  /// The records in PosixStateFolder(environment).
  explicit PosixRecordFiles(EnvironmentLookup environment);
  /// The records in `folder`, a host path.
  PosixRecordFiles(EnvironmentLookup environment, std::string folder);

  std::string Folder() const override;
  IoStatus MakeFolder() override;
  std::string PathOf(std::string_view name) const override;
  IoStatus ResolveNode(const ShortText& control_path, std::string* node) override;
  IoStatus TakeLock(std::string_view name, std::chrono::milliseconds wait, std::unique_ptr<HeldLock>* lock,
                    bool* held) override;
  IoStatus Read(std::string_view name, std::string* bytes, std::size_t limit) override;
  IoStatus Replace(std::string_view name, std::string_view bytes) override;

 private:
  PosixFileSystem files_;
  std::string folder_;
};

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_POSIX_POSIX_RECORD_FILES_H_
