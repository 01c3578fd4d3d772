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
#include "platform/short_text.h"

namespace wfy::platform {

class RealFileSystem;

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

/// The state folder a POSIX host gives: WFY_STATE_DIR when set, else
/// $XDG_STATE_HOME/wfy (when absolute), else $HOME/.local/state/wfy; empty
/// when none of them is set.
std::string PosixStateFolder(const EnvironmentLookup& environment);

/// The records in the host's state folder. Path texts of control files are
/// resolved through `files` (its drive letters and letter case). On POSIX
/// the folder is PosixStateFolder's; on Windows WFY_STATE_DIR, else
/// %LOCALAPPDATA%\wfy.
class RealRecordFiles : public RecordFiles {
 public:
  RealRecordFiles(const RealFileSystem& files, const EnvironmentLookup& environment);
  /// The records in `folder`, a path in the host's own terms.
  RealRecordFiles(const RealFileSystem& files, std::string folder);
  ~RealRecordFiles() override;

  std::string Folder() const override;
  IoStatus MakeFolder() override;
  std::string PathOf(std::string_view name) const override;
  IoStatus ResolveNode(const ShortText& control_path, std::string* node) override;
  IoStatus TakeLock(std::string_view name, std::chrono::milliseconds wait, std::unique_ptr<HeldLock>* lock,
                    bool* held) override;
  IoStatus Read(std::string_view name, std::string* bytes, std::size_t limit) override;
  IoStatus Replace(std::string_view name, std::string_view bytes) override;

 private:
  struct Place;  // the folder in the host's own form
  const RealFileSystem& files_;
  std::unique_ptr<Place> place_;
};

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_RECORD_FILES_H_
