// Every test starts as a fresh process does: no signal recorded, the run not
// ending. A run, a stop or a finished console marks the process-wide state as
// ending, and later tests must not inherit that.
#include <gtest/gtest.h>

#include "platform/interruption.h"

namespace wfy::support {
namespace {

class FreshInterruptionState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { platform::SimulateInterruption(0); }
  void OnTestEnd(const ::testing::TestInfo&) override { platform::SimulateInterruption(0); }
};

[[maybe_unused]] const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshInterruptionState);
  return true;
}();

}  // namespace
}  // namespace wfy::support
