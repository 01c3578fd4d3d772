#include "platform/posix/posix_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/interruption.h"
#include "support/interruption_scope.h"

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
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(got));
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

// A blocking pipe that takes no more bytes, as a terminal held by Ctrl-S or a
// reader that stopped reading; the run's own signal handlers while it lives.
class StalledPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, ::pipe(ends_));
    ASSERT_EQ(0, ::fcntl(ends_[1], F_SETFL, O_NONBLOCK));
    std::string block(65536, 'x');
    while (::write(ends_[1], block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(0, ::fcntl(ends_[1], F_SETFL, 0));
    ::sigaction(SIGHUP, nullptr, &old_hup_);
    InstallInterruptionHandlers();
  }
  void TearDown() override {
    ::sigaction(SIGHUP, &old_hup_, nullptr);
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  /// SIGHUP to this thread after `delay`, from another one.
  std::thread HangUpAfter(std::chrono::milliseconds delay) {
    pthread_t self = ::pthread_self();
    return std::thread([self, delay] {
      std::this_thread::sleep_for(delay);
      ::pthread_kill(self, SIGHUP);
    });
  }
  int ends_[2] = {-1, -1};
  struct sigaction old_hup_ {};
  support::InterruptionScope interruption_;  // what a test simulates ends with it
};

TEST_F(StalledPipeTest, SignalEndsTheWaitForRoom) {
  std::thread signaller = HangUpAfter(std::chrono::milliseconds(100));
  try {
    (void)WriteAllWaiting(ends_[1], "screen bytes");
    ADD_FAILURE() << "no Interrupted";
  } catch (const Interrupted& interruption) {
    EXPECT_EQ(SIGHUP, interruption.signal);
  }
  signaller.join();
}

TEST_F(StalledPipeTest, WhileTheRunEndsASignalAbandonsTheWriteThatWaits) {
  MarkRunEnding();
  std::thread signaller = HangUpAfter(std::chrono::milliseconds(100));
  EXPECT_EQ(ECANCELED, WriteAllWaiting(ends_[1], "cursor shown"));
  signaller.join();
  // Later writes to the stalled pipe give up at once; one with room goes out.
  EXPECT_EQ(ECANCELED, WriteAllWaiting(ends_[1], "colours reset"));
  char drain[65536];
  ASSERT_GT(::read(ends_[0], drain, sizeof drain), 0);
  EXPECT_EQ(0, WriteAllWaiting(ends_[1], "last line"));
}

TEST_F(StalledPipeTest, OnlyASecondSignalAbandonsTheCleanUpOfAnInterruption) {
  SimulateInterruption(SIGINT);
  EXPECT_THROW(CheckInterrupted(), Interrupted);
  char drain[65536];
  ASSERT_GT(::read(ends_[0], drain, sizeof drain), 0);
  // The interruption itself does not abandon the clean-up's screen writes.
  EXPECT_EQ(0, WriteAllWaiting(ends_[1], "restored"));
  std::thread signaller = HangUpAfter(std::chrono::milliseconds(100));
  std::string more(1 << 20, 'y');  // more than the pipe takes
  EXPECT_EQ(ECANCELED, WriteAllWaiting(ends_[1], more));
  signaller.join();
}

TEST_F(StalledPipeTest, HoldKeepsAPendingSignalFromWritesThatHaveRoom) {
  char drain[65536];
  ASSERT_GT(::read(ends_[0], drain, sizeof drain), 0);
  {
    InterruptionHold hold;
    SimulateInterruption(SIGTERM);
    EXPECT_EQ(0, WriteAllWaiting(ends_[1], "Success!"));
  }
  EXPECT_THROW((void)WriteAllWaiting(ends_[1], "next"), Interrupted);
}

}  // namespace
}  // namespace wfy::platform
