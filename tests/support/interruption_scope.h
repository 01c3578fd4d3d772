// The process-wide interruption state, kept to one scope of a test.
#ifndef WFY_TESTS_SUPPORT_INTERRUPTION_SCOPE_H_
#define WFY_TESTS_SUPPORT_INTERRUPTION_SCOPE_H_

#include "platform/interruption.h"

namespace wfy::support {

/// Records `signal` as if it had arrived (0: none yet; the test's fakes may
/// bring one) and, when the scope ends however it ends, forgets everything:
/// the signal, the count, the run's end and its holds. A failed assertion or
/// a case of a table leaves nothing for the next case or test.
class InterruptionScope {
 public:
  explicit InterruptionScope(int signal = 0) { platform::SimulateInterruption(signal); }
  ~InterruptionScope() { platform::SimulateInterruption(0); }
  InterruptionScope(const InterruptionScope&) = delete;
  InterruptionScope& operator=(const InterruptionScope&) = delete;
};

}  // namespace wfy::support

#endif  // WFY_TESTS_SUPPORT_INTERRUPTION_SCOPE_H_
