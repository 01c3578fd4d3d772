// The host's own file system behind the DOS verbs.
#ifndef WFY_PLATFORM_REAL_FILE_SYSTEM_H_
#define WFY_PLATFORM_REAL_FILE_SYSTEM_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/path_mapping.h"

namespace wfy::platform {

/// Files through POSIX calls. Path texts are mapped by MapDosPath; a missing
/// path component is then looked up in its parent folder without regard to
/// ASCII letter case (DOS programs write LASTREAD, 5.MSG or Chat.Log in any
/// case), and a created file keeps the name as written. A file without any
/// write permission bit stands for the DOS read-only attribute, for every
/// user including the super-user. Writes go straight to the file.
class RealFileSystem : public FileSystem {
 public:
  /// `environment` names the drive folders (WFY_DRIVE_C, ...).
  explicit RealFileSystem(EnvironmentLookup environment = ProcessEnvironment());


 protected:
  /// Throws IoFailure ("closing") when the probe cannot close the file again.
  bool DoFileExists(std::string_view path) override;
  bool DoDirectoryExists(std::string_view path) override;
  EntryLookup DoLookupEntry(std::string_view path) override;
  IoStatus DoOpenRead(std::string_view path, std::unique_ptr<InputFile>* file) override;
  IoStatus DoCreateNew(std::string_view path, std::unique_ptr<OutputFile>* file) override;
  IoStatus DoCreateOrReplace(std::string_view path, std::unique_ptr<OutputFile>* file) override;
  IoStatus DoOpenAppend(std::string_view path, std::unique_ptr<OutputFile>* file) override;
  IoStatus DoDelete(std::string_view path) override;

 private:
  /// The host path with letter case resolved; empty when the drive is unknown.
  std::optional<std::string> HostPath(std::string_view path) const;

  EnvironmentLookup environment_;
};

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_REAL_FILE_SYSTEM_H_
