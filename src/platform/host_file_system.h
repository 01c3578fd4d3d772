// The file system of the system the program is built for.
#ifndef WFY_PLATFORM_HOST_FILE_SYSTEM_H_
#define WFY_PLATFORM_HOST_FILE_SYSTEM_H_

#include <memory>

#include "platform/file_system.h"
#include "platform/command_line.h"
#include "platform/path_mapping.h"

namespace wfy::platform {

/// How files written aside and scratch files are made where the system gives
/// a choice. Unnamed files leave nothing behind even when the process is
/// killed; where the file system cannot make them, uniquely named files in
/// the same folder stand in. kNamedOnly forces those, so that tests cover
/// them on any host.
enum class TemporaryFiles { kUnnamedWhereSupported, kNamedOnly };

/// The host's own files behind the DOS verbs: PosixFileSystem or
/// WindowsFileSystem, whichever the build is for. `environment` names the
/// drive folders (WFY_DRIVE_C, ...).
std::unique_ptr<FileSystem> MakeHostFileSystem(EnvironmentLookup environment = ProcessEnvironment(),
                                               TemporaryFiles temporary_files = TemporaryFiles::kUnnamedWhereSupported);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_HOST_FILE_SYSTEM_H_
