#include "platform/interruption.h"

#include <signal.h>

#include <initializer_list>

namespace wfy::platform {
namespace {

volatile sig_atomic_t g_signal = 0;
bool g_thrown = false;

extern "C" void RecordSignal(int signal) {
  if (g_signal == 0) g_signal = signal;
}

}  // namespace

void InstallInterruptionHandlers() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RecordSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting call returns with EINTR
    ::sigaction(signal, &action, nullptr);
  }
}

void CheckInterrupted() {
  if (g_signal == 0 || g_thrown) return;
  g_thrown = true;
  throw Interrupted{g_signal};
}

int InterruptionSignal() { return g_signal; }

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
  }
}

void SimulateInterruption(int signal) {
  g_signal = signal;
  g_thrown = false;
}

}  // namespace wfy::platform
