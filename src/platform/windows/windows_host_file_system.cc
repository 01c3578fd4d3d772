// The file system of a Windows host.
#include "platform/host_file_system.h"

#include "platform/windows/windows_file_system.h"

namespace wfy::platform {

// Windows has no unnamed files: aside and scratch files always have a name.
std::unique_ptr<FileSystem> MakeHostFileSystem(EnvironmentLookup environment, TemporaryFiles) {
  return std::make_unique<WindowsFileSystem>(std::move(environment));
}

}  // namespace wfy::platform
