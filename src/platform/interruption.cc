#include "platform/interruption.h"

#include <atomic>

namespace wfy::platform {
namespace {

// Lock-free, so both a signal handler and Windows' control handler thread
// may set it.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
bool g_thrown = false;

}  // namespace

void RecordInterruption(int signal) {
  int none = 0;
  g_signal.compare_exchange_strong(none, signal);
}

void CheckInterrupted() {
  int signal = g_signal.load();
  if (signal == 0 || g_thrown) return;
  g_thrown = true;
  throw Interrupted{signal};
}

int InterruptionSignal() { return g_signal.load(); }

void SimulateInterruption(int signal) {
  g_signal.store(signal);
  g_thrown = false;
}

}  // namespace wfy::platform
