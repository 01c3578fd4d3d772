#include "platform/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace wfy::platform {
namespace {

TEST(DosErrorFromErrno, MapsSystemErrorsToDosNumbers) {
  const struct {
    const char* name;
    int error;
    DosError code;
  } kCases[] = {
      {"missing file", ENOENT, DosError::kFileNotFound},
      {"a file where a folder is needed", ENOTDIR, DosError::kPathNotFound},
      {"name too long", ENAMETOOLONG, DosError::kPathNotFound},
      {"process out of descriptors", EMFILE, DosError::kTooManyOpenFiles},
      {"system out of descriptors", ENFILE, DosError::kTooManyOpenFiles},
      {"permission", EACCES, DosError::kAccessDenied},
      {"exclusive create of an existing file", EEXIST, DosError::kAccessDenied},
      {"a folder where a file is expected", EISDIR, DosError::kAccessDenied},
      {"read-only file system", EROFS, DosError::kAccessDenied},
      {"full disk", ENOSPC, DosError::kDiskWriteError},
#ifdef EDQUOT  // not in the Windows C runtime
      {"quota", EDQUOT, DosError::kDiskWriteError},
#endif
      {"file too large", EFBIG, DosError::kDiskWriteError},
      {"device error", EIO, DosError::kDiskWriteError},
      {"reader of a pipe gone", EPIPE, DosError::kDiskWriteError},
      {"out of memory", ENOMEM, DosError::kOutOfMemory},
      {"closed descriptor", EBADF, DosError::kFileNotOpen},
      {"anything else", EINVAL, DosError::kReadPastEnd},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, DosErrorFromErrno(c.error, DosError::kReadPastEnd));
  }
}

TEST(IoStatus, KeepsTheHostErrorBehindTheDosNumber) {
  EXPECT_TRUE(IoStatus().ok());
  IoStatus full = IoStatus::FromErrno(ENOSPC, DosError::kAccessDenied);
  EXPECT_FALSE(full.ok());
  EXPECT_EQ(DosError::kDiskWriteError, full.code());
  EXPECT_EQ(ENOSPC, full.host_error());
  IoStatus plain = DosError::kFileNotOpen;
  EXPECT_EQ(0, plain.host_error());

  try {
    CheckIo(full, "writing", "C:\\LOG\\WFY.LOG");
    ADD_FAILURE() << "no IoFailure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(DosError::kDiskWriteError, failure.code);
    EXPECT_EQ(ENOSPC, failure.host_error);
    EXPECT_EQ("writing", failure.operation);
    EXPECT_EQ("C:\\LOG\\WFY.LOG", failure.path);
  }
  EXPECT_NO_THROW(CheckIo(IoStatus(), "writing", "X"));
}

TEST(IoFailureLine, NamesNumberOperationAndPath) {
  EXPECT_EQ("I/O error 5 (access denied) creating C:\\FIDO\\NETMAIL\\3.msg",
            IoFailureLine(IoFailure(IoStatus(DosError::kAccessDenied, EEXIST), "creating", "C:\\FIDO\\NETMAIL\\3.msg")));
  EXPECT_EQ("I/O error 203 (out of memory) allocating memory",
            IoFailureLine(IoFailure(DosError::kOutOfMemory, "allocating", "memory")));
}

}  // namespace
}  // namespace wfy::platform
