#include "platform/file_system.h"

#include "platform/io_failure.h"

namespace wfy::platform {

int ReadWholeFile(FileSystem& fs, std::string_view path, std::string* bytes) {
  bytes->clear();
  std::unique_ptr<InputFile> file;
  if (int code = fs.OpenRead(path, &file); code != kDosOk) return code;
  char buffer[65536];
  for (;;) {
    std::size_t got = 0;
    if (int code = file->Read(buffer, sizeof buffer, &got); code != kDosOk) {
      file->Close();
      return code;
    }
    if (got == 0) break;
    bytes->append(buffer, got);
  }
  return file->Close();
}

}  // namespace wfy::platform
