#include "platform/interruption.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace wfy::platform {
namespace {

TEST(Interruption, HoldKeepsASignalUntilItsStepIsDone) {
  {
    InterruptionHold hold;
    RecordInterruption(SIGINT);
    EXPECT_NO_THROW(CheckInterrupted());
    {
      InterruptionHold inner;
    }
    EXPECT_NO_THROW(CheckInterrupted());  // the outer hold still counts
  }
  try {
    CheckInterrupted();
    ADD_FAILURE() << "no Interrupted";
  } catch (const Interrupted& interruption) {
    EXPECT_EQ(SIGINT, interruption.signal);
  }
  EXPECT_NO_THROW(CheckInterrupted());  // thrown once: the clean-up goes on
}

TEST(Interruption, SignalWhileTheRunEndsIsRecordedButNeverThrown) {
  MarkRunEnding();
  EXPECT_FALSE(WaitingIsAbandoned());
  RecordInterruption(SIGTERM);
  EXPECT_NO_THROW(CheckInterrupted());
  EXPECT_EQ(SIGTERM, InterruptionSignal());
  EXPECT_TRUE(WaitingIsAbandoned());
}

TEST(Interruption, OnlyASecondSignalAbandonsTheCleanUpsWaits) {
  RecordInterruption(SIGINT);
  EXPECT_FALSE(WaitingIsAbandoned());  // the next check throws it instead
  EXPECT_THROW(CheckInterrupted(), Interrupted);
  EXPECT_FALSE(WaitingIsAbandoned());
  RecordInterruption(SIGINT);
  EXPECT_TRUE(WaitingIsAbandoned());
  EXPECT_EQ(SIGINT, InterruptionSignal());
}

TEST(Interruption, ContinuedActionRunsOnceAtTheNextCheck) {
  int redraws = 0;
  SetContinuedAction([&] {
    ++redraws;
    CheckInterrupted();  // a check inside the action does not run it again
  });
  CheckInterrupted();
  EXPECT_EQ(0, redraws);
  RecordContinued();
  RecordContinued();
  CheckInterrupted();
  CheckInterrupted();
  EXPECT_EQ(1, redraws);
  RecordContinued();
  MarkRunEnding();
  CheckInterrupted();  // the end draws the screen itself
  EXPECT_EQ(1, redraws);
  EXPECT_TRUE(TakeContinued());
  EXPECT_FALSE(TakeContinued());
  SetContinuedAction(nullptr);
}

}  // namespace
}  // namespace wfy::platform
