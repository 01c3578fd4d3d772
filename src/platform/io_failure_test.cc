/*
 * Checks the path of an error from errno to the text the user reads. The first tests cover the
 * mapping and the status that carries both numbers; the later ones send statuses through CheckIo
 * and IoFailureLine and compare whole lines. The tables hold one case per row, and a new errno
 * mapping or wording belongs there as a new row.
 */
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
      {"device error (a write's, unless the read says so)", EIO, DosError::kDiskWriteError},
      {"reader of a pipe gone", EPIPE, DosError::kDiskWriteError},
      {"out of memory", ENOMEM, DosError::kOutOfMemory},
      {"closed descriptor", EBADF, DosError::kFileNotOpen},
      {"anything else", EINVAL, DosError::kReadPastEnd},
  };
  // The trace adds the row's name to a failure message, since all rows share one expectation.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Only the last row expects kReadPastEnd, so an errno dropped from the switch would fall back
    // to 100 and fail its own row.
    EXPECT_EQ(c.code, DosErrorFromErrno(c.error, DosError::kReadPastEnd));
  }
}

TEST(IoStatus, KeepsTheHostErrorBehindTheDosNumber) {
  EXPECT_TRUE(IoStatus().ok());
  // The fallback differs from the mapped number on purpose: getting 101 and not 5 shows that
  // ENOSPC was found in the switch.
  IoStatus full = IoStatus::FromErrno(ENOSPC, DosError::kAccessDenied);
  EXPECT_FALSE(full.ok());
  EXPECT_EQ(DosError::kDiskWriteError, full.code());
  EXPECT_EQ(ENOSPC, full.host_error());
  // Converts implicitly from the bare DOS error, which leaves the host error at its default of 0.
  IoStatus plain = DosError::kFileNotOpen;
  EXPECT_EQ(0, plain.host_error());

  try {
    CheckIo(full, "writing", "C:\\LOG\\WFY.LOG");
    // Reached only when CheckIo returns; without it a missing throw would pass unnoticed.
    ADD_FAILURE() << "no IoFailure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(DosError::kDiskWriteError, failure.code);
    EXPECT_EQ(ENOSPC, failure.host_error);
    EXPECT_EQ("writing", failure.operation);
    EXPECT_EQ("C:\\LOG\\WFY.LOG", failure.path);
  }
  EXPECT_NO_THROW(CheckIo(IoStatus(), "writing", "X"));
}

// A failed read is 100 whatever the system's error, and its name tells an
// I/O error from a file that is too short; writing keeps its 101.
TEST(IoFailureLine, ReadFailureIs100NamedByItsCause) {
  // The statuses are built the way file code builds them, so each row covers the mapping, the read
  // correction and the wording together. In the first row EIO maps to 101, and WhileReading makes
  // it 100 with kDevice, hence "disk read error".
  const struct {
    const char* name;
    IoStatus status;
    const char* operation;
    const char* line;
  } kCases[] = {
      {"I/O error while reading", IoStatus::WhileReading(IoStatus::FromErrno(EIO, DosError::kReadPastEnd)), "reading",
       "I/O error 100 (disk read error) reading C:\\LOG\\CHAT.LOG"},
      {"another failure of a read", IoStatus::WhileReading(IoStatus::FromErrno(EINVAL, DosError::kReadPastEnd)),
       "reading", "I/O error 100 (disk read error) reading C:\\LOG\\CHAT.LOG"},
      {"a file shorter than it must be", IoStatus(DosError::kReadPastEnd), "reading",
       "I/O error 100 (read past end of file) reading C:\\LOG\\CHAT.LOG"},
      {"I/O error while writing", IoStatus::FromErrno(EIO, DosError::kDiskWriteError), "writing",
       "I/O error 101 (disk write error) writing C:\\LOG\\CHAT.LOG"},
      {"a read of a closed file", IoStatus::WhileReading(IoStatus::FromErrno(EBADF, DosError::kReadPastEnd)),
       "reading", "I/O error 103 (file not open) reading C:\\LOG\\CHAT.LOG"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      CheckIo(c.status, c.operation, "C:\\LOG\\CHAT.LOG");
      ADD_FAILURE() << "no IoFailure";
    } catch (const IoFailure& failure) {
      // One side is a std::string, so the texts are compared, not the pointers.
      EXPECT_EQ(c.line, IoFailureLine(failure));
      // The correction for reads changes the DOS number but must keep the errno: EIO is still
      // there behind 100.
      EXPECT_EQ(c.status.host_error(), failure.host_error);
    }
  }
}

// The operation and the path are joined as given, with one space between them, so "allocating" and
// "memory" read as a phrase although no file is involved.
TEST(IoFailureLine, NamesNumberOperationAndPath) {
  EXPECT_EQ("I/O error 5 (access denied) creating C:\\FIDO\\NETMAIL\\3.msg",
            IoFailureLine(IoFailure(IoStatus(DosError::kAccessDenied, EEXIST), "creating", "C:\\FIDO\\NETMAIL\\3.msg")));
  EXPECT_EQ("I/O error 203 (out of memory) allocating memory",
            IoFailureLine(IoFailure(DosError::kOutOfMemory, "allocating", "memory")));
}

}  // namespace
}  // namespace wfy::platform
