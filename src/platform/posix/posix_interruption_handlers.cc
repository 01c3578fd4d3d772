// POSIX signals that end a run, and a terminal's stop and continue.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/interruption.h"
#include "platform/posix/posix_signals.h"

namespace wfy::platform {
namespace {

constexpr int kInterruptionSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RecordSignal(int signal) { RecordInterruption(signal); }

// What a stop writes first; set before its handler is installed.
char g_restore[64];
std::size_t g_restore_size = 0;
int g_restore_fd = -1;

// Only async-signal-safe calls from here to the end of the handlers.
extern "C" void StopAfterRestore(int) {
  int saved_errno = errno;
  for (std::size_t done = 0; done < g_restore_size;) {
    ssize_t n = ::write(g_restore_fd, g_restore + done, g_restore_size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the terminal is gone: stop all the same
    }
  }
  // Stop as the default action does: SIGTSTP, blocked while this handler
  // runs, is raised and then let through, and the process stops there until
  // SIGCONT.
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &ours);
  ::raise(SIGTSTP);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  errno = saved_errno;
}

extern "C" void RecordContinue(int) { RecordContinued(); }

bool LeftIgnored(int signal) {
  struct sigaction old {};
  return ::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallInterruptionHandlers() {
  for (int signal : kInterruptionSignals) {
    if (LeftIgnored(signal)) continue;
    Handle(signal, RecordSignal, 0);  // no SA_RESTART: a waiting call returns with EINTR
  }
}

sigset_t InterruptionSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterruptionSignals) sigaddset(&set, signal);
  return set;
}

void InstallStopHandlers(int fd, std::string_view restore) {
  if (LeftIgnored(SIGTSTP)) return;
  g_restore_size = std::min(restore.size(), sizeof g_restore);
  std::memcpy(g_restore, restore.data(), g_restore_size);
  g_restore_fd = fd;
  // A stop and a continue are no reason to break off a read or write.
  Handle(SIGTSTP, StopAfterRestore, SA_RESTART);
  Handle(SIGCONT, RecordContinue, SA_RESTART);
}

void RaiseInterruptionAgain() {
  int signal = InterruptionSignal();
  if (signal == 0) return;
  if (signal == SIGQUIT) {
    // Ended like SIGTERM: there is nothing to debug, so no core file.
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
#ifdef __linux__
    ::prctl(PR_SET_DUMPABLE, 0);  // also no core for a handler behind a pipe
#endif
  }
  Handle(signal, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "signal " + std::to_string(signal);
  }
}

}  // namespace wfy::platform
