/*
 * Runs the built program as a child process for the end-to-end tests and supplies the folder, file
 * and text helpers around it. Each way of starting goes through Spawn, which prepares environment
 * and arguments, forks and executes. RunWfy also collects the output through two pipes and waits
 * for the end; the StartWfy functions return a pid at once, which the caller hands to WaitForWfy.
 * The expected screen and log texts share one version constant.
 */
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/expected_version.h"

extern char** environ;

namespace wfy::e2e {
namespace {

// Reads to the end of the pipe, which comes only when no process holds its write end open any
// longer. A read error ends the loop in the same way.
std::string Drain(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wfy-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = buffer.data();
}

TempDir::~TempDir() {
  // The calls below report through this instead of throwing, which a destructor must not do; what
  // cannot be removed stays behind silently.
  std::error_code ignored;
  // Read-only files and folders made by a test must not stop the clean-up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// The environment of a run: ours, with `env` applied (an empty value removes).
std::vector<std::string> RunEnvironment(const std::map<std::string, std::string>& env) {
  // A map holds one value per name, so an override replaces the inherited variable instead of
  // standing beside it.
  std::map<std::string, std::string> variables;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::size_t eq = entry.find('=');
    if (eq != std::string::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : env) {
    if (value.empty()) {
      variables.erase(name);
    } else {
      variables[name] = value;
    }
  }
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : variables) env_strings.push_back(name + "=" + value);
  return env_strings;
}

// The pointers lead into the strings' own storage: `strings` must outlive the result and stay
// unchanged. The null at the end is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

#ifdef WFY_E2E_WINE
// A Linux path as the Windows program sees it: wine's drive Z: is the whole
// tree.
std::string WinePath(const std::string& path) {
  // "/tmp/c" becomes "Z:\tmp\c"; a path that does not start at the root is returned as it is.
  if (!path.starts_with("/")) return path;
  std::string wine = "Z:" + path;
  std::replace(wine.begin(), wine.end(), '/', '\\');
  return wine;
}
#endif

// Forks and runs the program in `dir`; `out` and `err` become its standard
// output and error. Returns the child's pid.
pid_t Spawn(const std::string& dir, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env, int out, int err, const std::vector<int>& to_close,
            StandardOutput mode = StandardOutput::kPipe, Permissions permissions = Permissions::kAsStarted) {
#ifdef WFY_E2E_WINE
  // The Windows program, started by wine64 in the tests' private prefix; its
  // drive variables name the same folders in Windows' terms, so that each
  // run has a drive C: of its own.
  std::map<std::string, std::string> wine_env = env;
  for (auto& [name, value] : wine_env) {
    if (name.starts_with("WFY_DRIVE_")) value = WinePath(value);
  }
  wine_env["WINEPREFIX"] = WFY_E2E_WINEPREFIX;
  wine_env["WINEDEBUG"] = "-all";
  std::vector<std::string> env_strings = RunEnvironment(wine_env);
  std::vector<std::string> argv_strings = {WFY_E2E_WINE, WFY_BINARY};
#else
  std::vector<std::string> env_strings = RunEnvironment(env);
  std::vector<std::string> argv_strings = {WFY_BINARY};
#endif
  // Both lists are complete before the fork, so that the child has nothing left to allocate on its
  // way to execve.
  std::vector<char*> envp = Pointers(env_strings);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv = Pointers(argv_strings);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(err, 2);
    // The child has its copies at 1 and 2 by now. A pipe end left open here would pass into the
    // program and could keep a pipe alive that should have ended.
    for (int fd : to_close) close(fd);
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    // If 0 was free, open returned 0 itself, and closing that would take the standard input away
    // again.
    if (null_in > 2) close(null_in);
    if (mode == StandardOutput::kClosed) {
      // With 0 and 1 both free, a file the program opens can land on these numbers, since open
      // takes the lowest free one.
      close(0);
      close(1);
    }
    // As a shell starts it, whatever the test runner does with these.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGALRM, SIG_DFL);
    // A pending alarm survives execve and can end a run that hangs. The default action set above
    // matters for this: an ignored signal would stay ignored in the program.
    alarm(kRunTimeLimitSeconds);
    if (permissions == Permissions::kAsAnyUser) {
      // Out of the bounding set, root's program does not get them back when
      // it starts.
      for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // Ordinary users may not drop capabilities, but normally have none of these either, so a
        // failure counts only for root.
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0 && geteuid() == 0) _exit(125);
      }
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. The codes 125, 126 and 127 tell a failed drop, chdir and
    // start apart, and _exit leaves the test runner's copied buffers and exit handlers alone.
    _exit(127);
  }
  return pid;
}

}  // namespace

RunResult RunWfy(const std::string& dir, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, StandardOutput out, Permissions permissions) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  if (out == StandardOutput::kPipeWithoutReader) {
    // Gone before the program starts: its first write meets no reader.
    close(out_pipe[0]);
    // Marks the end as gone, so that it is neither read nor closed a second time below.
    out_pipe[0] = -1;
  }
  std::vector<int> to_close = {err_pipe[0], out_pipe[1], err_pipe[1]};
  if (out_pipe[0] >= 0) to_close.push_back(out_pipe[0]);
  pid_t pid = Spawn(dir, args, env, out_pipe[1], err_pipe[1], to_close, out, permissions);
  // The parent has to give up its write ends before draining, or Drain would wait for an end that
  // its own process holds back.
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result;
  // Small outputs: draining one pipe after the other cannot dead-lock here.
  if (out_pipe[0] >= 0) result.out = Drain(out_pipe[0]);
  result.err = Drain(err_pipe[0]);
  if (out_pipe[0] >= 0) close(out_pipe[0]);
  close(err_pipe[0]);
  // Comes after the draining, because a program blocked on a full pipe could not exit before
  // someone reads it.
  result.exit_status = WaitForWfy(pid);
  return result;
}

pid_t StartWfy(const std::string& dir, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env) {
  // The close-on-exec flag drops this descriptor when the program starts; the copies at 1 and 2 do
  // not inherit the flag and stay open.
  int null_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = Spawn(dir, args, env, null_out, null_out, {});
  close(null_out);
  return pid;
}

pid_t StartWfyWith(const std::string& dir, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, int out, int err) {
  // `out` and `err` remain the caller's to close. The empty list means the child closes none of
  // the caller's descriptors before the program starts.
  return Spawn(dir, args, env, out, err, {});
}

int WaitForWfy(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // An exit status is at most 255, so 1000 plus the signal cannot be taken for one: SIGKILL, 9,
  // gives 1009.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// The value to compare with WaitForWfy after a signal: for SIGTERM, 15, that is 143 under wine and
// 1015 otherwise.
int InterruptedStatus(int signal) {
#ifdef WFY_E2E_WINE
  return 128 + signal;
#else
  return 1000 + signal;
#endif
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as present even when its target is
  // missing.
  return lstat(path.c_str(), &st) == 0;
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

void CopyTree(const std::string& from, const std::string& to) {
  // The contents of `from` land directly in `to`, which is created when absent; a file already
  // there makes the copy throw.
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
  // The iterator promises no order. Names sort as bytes, not as numbers: "10.msg" comes before
  // "2.msg".
  std::sort(names.begin(), names.end());
  return names;
}

::testing::AssertionResult LogMatches(const std::string& expected, const std::string& actual) {
  // A "#" in `expected` stands for one digit, so "##:##" matches "08:05" and the time of a run
  // need not be known. Equal sizes are required first, which keeps actual[i] in range.
  bool same = expected.size() == actual.size();
  for (std::size_t i = 0; same && i < expected.size(); ++i) {
    same = expected[i] == '#' ? (actual[i] >= '0' && actual[i] <= '9') : expected[i] == actual[i];
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected log:\n" << ::testing::PrintToString(expected)
                                       << "\nactual log:\n" << ::testing::PrintToString(actual);
}

std::string AfterBanner(const std::string& out) {
  // Cuts behind the second line end, as the banner has two lines; output with fewer line ends
  // comes back whole.
  std::size_t first = out.find('\n');
  std::size_t second = first == std::string::npos ? first : out.find('\n', first + 1);
  return second == std::string::npos ? out : out.substr(second + 1);
}

std::string BannerScreen() {
  return std::string(" \xB3[-------=\xF0\xB3 Wordferry v") + support::kExpectedVersion +
         ". CHAT.LOG -=> NetMail Smart Converter \xB3\xF0=-------]\xB3\n"
         " \xB3[-------=\xF0\xB3  Chat transcripts for the sysop, straight to NetMail \xB3\xF0=-------]\xB3\n";
}

std::string SessionHeader() { return "---\r\nToday: ##/##, ##:##:##\r\n"; }

std::string CreationHeader() {
  return std::string("-=> Wordferry v") + support::kExpectedVersion + " <=-\r\n       Log File       \r\n\r\n\r\n";
}

std::string TearLine() { return std::string("\r\n--- Wordferry v") + support::kExpectedVersion + "\r\n"; }

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  // Steps on by one byte only, so overlapping matches count: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

bool IsMessageName(const std::string& name) {
  // Digits up to the first dot, then exactly ".msg": "12.msg" passes, while ".msg", "a1.msg",
  // "12.MSG" and "1.2.msg" do not.
  std::size_t dot = name.find('.');
  return dot != 0 && dot != std::string::npos && name.substr(dot) == ".msg" &&
         name.find_first_not_of("0123456789") == dot;
}

}  // namespace wfy::e2e
