// The program's own files: a catch-up record per node, and the lock that
// makes runs on one node take turns.
#ifndef WFY_PLATFORM_RECORD_FILES_H_
#define WFY_PLATFORM_RECORD_FILES_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/io_failure.h"
#include "platform/path_mapping.h"
#include "text/short_text.h"

namespace wfy::platform {

/// A lock held on a lock file; dropping it lets the next run go.
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

/// Files in the state folder of the host, named by plain names ("node-1f2e.record"):
/// they are the program's, not the node's, so no DOS path text names them.
/// Unlike the node's files, a record is replaced as a whole.
class RecordFiles {
 public:
  virtual ~RecordFiles() = default;

  /// The state folder as messages show it; empty when the host gives no
  /// place for one (no variable names it).
  virtual std::string Folder() const = 0;
  /// Creates the state folder (and its parents) when missing.
  virtual IoStatus MakeFolder() = 0;
  /// `name` in the state folder, as messages show it.
  virtual std::string PathOf(std::string_view name) const = 0;

  /// The control file's path text as one text per file: an absolute host
  /// path with drive, separators, letter case and links settled, so that
  /// "C:/TMAIL/T-MAIL.CTL" and "c:\tmail\t-mail.ctl" give the same text.
  virtual IoStatus ResolveNode(const ShortText& control_path, std::string* node) = 0;

  /// Takes the lock of the lock file `name`, which is created when missing and
  /// never renamed or removed. While another process holds it, tries again
  /// until `wait` has passed; then `*held` is set and `*lock` stays empty.
  /// An interruption ends the wait.
  virtual IoStatus TakeLock(std::string_view name, std::chrono::milliseconds wait, std::unique_ptr<HeldLock>* lock,
                            bool* held) = 0;

  /// Reads the file `name`, no more than `limit` bytes; kFileNotFound when
  /// there is none.
  virtual IoStatus Read(std::string_view name, std::string* bytes, std::size_t limit) = 0;

  /// Replaces the file `name` by `bytes`: written to a file aside, flushed,
  /// renamed over the old one, and the folder flushed, so that a power cut
  /// leaves the old record or the new one, never a part of either.
  virtual IoStatus Replace(std::string_view name, std::string_view bytes) = 0;
};

/// The program's records in the host's state folder (PosixRecordFiles or
/// WindowsRecordFiles, whichever the build is for). They resolve control
/// file path texts as MakeHostFileSystem(environment) does: give both the
/// same environment.
std::unique_ptr<RecordFiles> MakeHostRecordFiles(const EnvironmentLookup& environment);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_RECORD_FILES_H_
