#include "platform/file_system.h"

#include <tuple>

namespace wfy::platform {

bool FileSystem::FileExists(const ShortText& path) { return DoFileExists(path.view()); }

bool FileSystem::DirectoryExists(const ShortText& path) { return DoDirectoryExists(path.view()); }

EntryLookup FileSystem::LookupEntry(const ShortText& path) { return DoLookupEntry(path.view()); }

IoStatus FileSystem::OpenRead(const ShortText& path, std::unique_ptr<InputFile>* file) {
  return DoOpenRead(path.view(), file);
}

IoStatus FileSystem::CreateNew(const ShortText& path, std::unique_ptr<OutputFile>* file) {
  return DoCreateNew(path.view(), file);
}

IoStatus FileSystem::CreateOrReplace(const ShortText& path, std::unique_ptr<OutputFile>* file) {
  return DoCreateOrReplace(path.view(), file);
}

IoStatus FileSystem::OpenAppend(const ShortText& path, std::unique_ptr<OutputFile>* file) {
  return DoOpenAppend(path.view(), file);
}

IoStatus FileSystem::Delete(const ShortText& path) { return DoDelete(path.view()); }

IoStatus ReadWholeFile(FileSystem& fs, const ShortText& path, std::string* bytes) {
  bytes->clear();
  std::unique_ptr<InputFile> file;
  if (IoStatus status = fs.OpenRead(path, &file); !status.ok()) return status;
  char buffer[65536];
  for (;;) {
    std::size_t got = 0;
    if (IoStatus status = file->Read(buffer, sizeof buffer, &got); !status.ok()) {
      std::ignore = file->Close();  // the read failure is the one to report
      return status;
    }
    if (got == 0) break;
    bytes->append(buffer, got);
  }
  return file->Close();
}

}  // namespace wfy::platform
