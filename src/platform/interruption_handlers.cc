// POSIX signals that end a run.
#include <signal.h>

#include <initializer_list>

#include "platform/interruption.h"

namespace wfy::platform {
namespace {

extern "C" void RecordSignal(int signal) { RecordInterruption(signal); }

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

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
  }
}

}  // namespace wfy::platform
