#include "platform/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace wfy::platform {
namespace {

TEST(DosErrorFromErrno, MapsSystemErrorsToDosNumbers) {
  const struct {
    const char* name;
    int error;
    int code;
  } kCases[] = {
      {"missing file", ENOENT, kDosFileNotFound},
      {"a file where a folder is needed", ENOTDIR, kDosPathNotFound},
      {"name too long", ENAMETOOLONG, kDosPathNotFound},
      {"process out of descriptors", EMFILE, kDosTooManyOpenFiles},
      {"system out of descriptors", ENFILE, kDosTooManyOpenFiles},
      {"permission", EACCES, kDosAccessDenied},
      {"exclusive create of an existing file", EEXIST, kDosAccessDenied},
      {"a folder where a file is expected", EISDIR, kDosAccessDenied},
      {"read-only file system", EROFS, kDosAccessDenied},
      {"full disk", ENOSPC, kDosDiskWriteError},
      {"quota", EDQUOT, kDosDiskWriteError},
      {"file too large", EFBIG, kDosDiskWriteError},
      {"device error", EIO, kDosDiskWriteError},
      {"out of memory", ENOMEM, kDosOutOfMemory},
      {"closed descriptor", EBADF, kDosFileNotOpen},
      {"anything else", EINVAL, 42},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, DosErrorFromErrno(c.error, 42));
  }
}

TEST(IoFailureLine, NamesNumberOperationAndPath) {
  EXPECT_EQ("I/O error 5 (access denied) creating C:\\FIDO\\NETMAIL\\3.msg",
            IoFailureLine(IoFailure{5, "creating", "C:\\FIDO\\NETMAIL\\3.msg"}));
}

}  // namespace
}  // namespace wfy::platform
