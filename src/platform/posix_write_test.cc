#include "platform/posix_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace wfy::platform {
namespace {

// A non-blocking pipe holds far less than a megabyte, so the write comes back
// short and then with EAGAIN until the reader makes room.
TEST(WriteAllPosix, FinishesAfterShortWritesOnAFullPipe) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  ASSERT_EQ(0, ::fcntl(ends[1], F_SETFL, O_NONBLOCK));
  std::string bytes;
  for (int i = 0; i < 1 << 20; ++i) bytes.push_back(static_cast<char>('a' + i % 26));

  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) received.append(buffer, got);
  });
  EXPECT_EQ(0, WriteAll(ends[1], bytes));
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_EQ(bytes, received);
}

TEST(WriteAllPosix, ReportsTheErrnoOfAFailure) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  ::close(ends[1]);
  EXPECT_EQ(EBADF, WriteAll(ends[1], "x"));
  EXPECT_EQ(0, WriteAll(ends[0], ""));
  ::close(ends[0]);
}

}  // namespace
}  // namespace wfy::platform
