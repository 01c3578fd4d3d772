/*
 * Puts one check in front of each path verb: the public methods pass their path through Whole,
 * then hand the view to the implementation's protected Do method, so an implementation sees only
 * uncut path texts. Out parameters are cleared here where a verb promises them empty. The two free
 * functions at the end build on the public verbs and so get the same check.
 */
#include "platform/file_system.h"

#include <algorithm>
#include <tuple>

#include "text/path_text.h"

namespace wfy::platform {

namespace {

// A path that lost bytes on the way names another file, or none: it is never
// used. The run stops naming the path as it was built.
std::string_view Whole(const ShortText& path, std::string_view operation) {
  if (path.cut()) CheckIo(DosError::kPathNotFound, operation, path.view());
  return path.view();
}

}  // namespace

bool FileSystem::FileExists(const ShortText& path) { return DoFileExists(Whole(path, "finding")); }

bool FileSystem::DirectoryExists(const ShortText& path) { return DoDirectoryExists(Whole(path, "finding")); }

EntryLookup FileSystem::LookupEntry(const ShortText& path) { return DoLookupEntry(Whole(path, "finding")); }

IoStatus FileSystem::OpenRead(const ShortText& path, std::unique_ptr<InputFile>* file) {
  return DoOpenRead(Whole(path, "opening"), file);
}

IoStatus FileSystem::CreateNew(const ShortText& path, std::unique_ptr<OutputFile>* file) {
  return DoCreateNew(Whole(path, "creating"), file);
}

IoStatus FileSystem::OpenAppend(const ShortText& path, std::unique_ptr<OutputFile>* file) {
  return DoOpenAppend(Whole(path, "opening"), file);
}

IoStatus FileSystem::CreateAside(const ShortText& folder, std::unique_ptr<AsideFile>* file) {
  return DoCreateAside(Whole(folder, "creating"), file);
}

IoStatus FileSystem::CreateScratch(std::unique_ptr<ScratchFile>* file) { return DoCreateScratch(file); }

IoStatus FileSystem::ListFolder(const ShortText& folder, std::vector<std::string>* names) {
  // Cleared before the path is checked, so the list is empty even when a cut folder text throws.
  names->clear();
  return DoListFolder(Whole(folder, "finding"), names);
}

IoStatus FileSystem::FlushFolder(const ShortText& folder) { return DoFlushFolder(Whole(folder, "flushing")); }

IoStatus FileSystem::StampOf(const ShortText& path, FileStamp* stamp) {
  return DoStampOf(Whole(path, "finding"), stamp);
}

IoStatus FileSystem::LockFile(const ShortText& path, std::chrono::milliseconds wait, std::unique_ptr<FileLock>* lock,
                              bool* held) {
  // Checked first, so a cut path throws with the caller's lock and flag untouched. The old lock
  // must go before the new try, or it could be the holder that DoLockFile waits for.
  std::string_view whole = Whole(path, "locking");
  lock->reset();
  *held = false;
  return DoLockFile(whole, wait, lock, held);
}

IoStatus FileSystem::CreateReplacement(const ShortText& path, const ShortText& aside_path,
                                       std::unique_ptr<ReplacementFile>* file) {
  // A statement of its own, because argument evaluation order is unspecified: with both paths cut,
  // the failure names this one.
  std::string_view whole_path = Whole(path, "creating");
  return DoCreateReplacement(whole_path, Whole(aside_path, "creating"), file);
}

IoStatus ReadWholeFile(FileSystem& fs, const ShortText& path, std::string* bytes, std::size_t limit) {
  bytes->clear();
  std::unique_ptr<InputFile> file;
  if (IoStatus status = fs.OpenRead(path, &file); !status.ok()) return status;
  char buffer[65536];
  while (bytes->size() < limit) {
    std::size_t got = 0;
    // With a limit of 70000 a long file is read as 65536 and then at most 4464 bytes, so the limit
    // is never passed.
    std::size_t want = std::min(sizeof buffer, limit - bytes->size());
    if (IoStatus status = file->Read(buffer, want, &got); !status.ok()) {
      std::ignore = file->Close();  // the read failure is the one to report
      return status;
    }
    if (got == 0) break;
    bytes->append(buffer, got);
  }
  return file->Close();
}

bool DirectoryExists(FileSystem& fs, ShortText path) {
  // The text is a by-value copy, so the caller keeps its separator.
  text::DropTrailingSeparator(path);
  return fs.DirectoryExists(path);
}

}  // namespace wfy::platform
