// The file system of a POSIX host.
#include "platform/host_file_system.h"

#include "platform/posix/posix_file_system.h"

namespace wfy::platform {

std::unique_ptr<FileSystem> MakeHostFileSystem(EnvironmentLookup environment, TemporaryFiles temporary_files) {
  return std::make_unique<PosixFileSystem>(std::move(environment), temporary_files);
}

}  // namespace wfy::platform
