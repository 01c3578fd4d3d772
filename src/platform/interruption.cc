/*
 * Turns signals recorded at any moment into an exception that is thrown only where the run calls
 * CheckInterrupted. RecordInterruption and RecordContinued touch nothing but the atomics; the
 * remaining state is plain and belongs to the thread that runs the checks. A throw latches, and
 * only SimulateInterruption clears it.
 */
#include "platform/interruption.h"

#include <atomic>
#include <utility>

#include "platform/scope_exit.h"

namespace wfy::platform {
namespace {

// Lock-free, so both a signal handler and Windows' control handler thread
// may set them.
std::atomic<int> g_signal{0};
std::atomic<int> g_count{0};
std::atomic<bool> g_continued{false};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
bool g_thrown = false;
int g_count_when_thrown = 0;
bool g_ending = false;
int g_holds = 0;

std::function<void()>& ContinuedAction() {
  static std::function<void()> action;
  return action;
}
bool g_in_continued_action = false;

void RunContinuedAction() {
  // The exchange comes last, so a continuation stays recorded while the action is running or none
  // is set.
  if (g_in_continued_action || !ContinuedAction() || !g_continued.exchange(false)) return;
  g_in_continued_action = true;
  // Also resets the flag when the action throws.
  const ScopeExit done([] { g_in_continued_action = false; });
  ContinuedAction()();
}

}  // namespace

void RecordInterruption(int signal) {
  int none = 0;
  // Succeeds only while g_signal is 0: SIGINT then SIGTERM leaves SIGINT, with a count of 2.
  g_signal.compare_exchange_strong(none, signal);
  g_count.fetch_add(1);
}

void CheckInterrupted() {
  if (g_thrown || g_ending || g_holds > 0) return;
  RunContinuedAction();
  int signal = g_signal.load();
  if (signal == 0) return;
  g_thrown = true;
  // With 1 stored here, a second signal makes 2 > 1 and waits are abandoned.
  g_count_when_thrown = g_count.load();
  throw Interrupted{signal};
}

void MarkRunEnding() { g_ending = true; }

InterruptionHold::InterruptionHold() { ++g_holds; }
InterruptionHold::~InterruptionHold() { --g_holds; }

int InterruptionSignal() { return g_signal.load(); }

bool WaitingIsAbandoned() {
  if (g_thrown) return g_count.load() > g_count_when_thrown;
  if (g_ending || g_holds > 0) return g_count.load() > 0;
  return false;  // the next check throws what arrives
}

void RecordContinued() { g_continued.store(true); }

void SetContinuedAction(std::function<void()> action) { ContinuedAction() = std::move(action); }

bool TakeContinued() { return g_continued.exchange(false); }

void SimulateInterruption(int signal) {
  g_signal.store(signal);
  g_thrown = false;
  if (signal != 0) {
    g_count.fetch_add(1);
    return;
  }
  g_count.store(0);
  g_ending = false;
  g_holds = 0;
  g_continued.store(false);
}

}  // namespace wfy::platform
