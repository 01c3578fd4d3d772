// Running the built program in a temporary folder, as a sysop would.
#ifndef WFY_TESTS_E2E_E2E_SUPPORT_H_
#define WFY_TESTS_E2E_E2E_SUPPORT_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace wfy::e2e {

/// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  /// path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

/// How often `what` occurs in `text`.
std::size_t Count(const std::string& text, const std::string& what);

/// A message's name: decimal digits and ".msg".
bool IsMessageName(const std::string& name);

struct RunResult {
  int exit_status = -1;
  std::string out;  // standard output (plain mode: the screen's text)
  std::string err;  // standard error
};

/// What the program's standard output is.
enum class StandardOutput {
  kPipe,               // read by the test
  kClosed,             // closed, as by ">&-" (standard input too)
  kPipeWithoutReader,  // a pipe whose reading end is gone
};

/// How the program meets file permissions. Started by root it reads and
/// writes past them; kAsAnyUser takes from it the capabilities that let it
/// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that a file without read
/// permission cannot be read, as for any other user.
enum class Permissions { kAsStarted, kAsAnyUser };

/// A run still going after this many seconds is ended by SIGALRM, so that a
/// run that hangs fails its test instead of stopping the whole suite.
inline constexpr unsigned kRunTimeLimitSeconds = 60;

/// Runs the built program in `dir` with `args`; standard output and error are
/// pipes, so it runs in plain mode. `env` adds or overrides variables (an
/// empty value removes one). A run ended by a signal has the exit status
/// 1000 plus the signal's number.
RunResult RunWfy(const std::string& dir, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {}, StandardOutput out = StandardOutput::kPipe,
                 Permissions permissions = Permissions::kAsStarted);

/// Starts the built program in `dir` without waiting for it; its output goes
/// to /dev/null. Returns its pid.
pid_t StartWfy(const std::string& dir, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {});

/// Starts the built program in `dir` with `out` and `err` as its standard
/// output and error, without waiting for it; the caller closes its own
/// copies. Returns its pid.
pid_t StartWfyWith(const std::string& dir, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, int out, int err);

/// Waits for a started program: its exit status, or 1000 + the signal that
/// killed it.
int WaitForWfy(pid_t pid);

/// What RunWfy and WaitForWfy give for a run ended by `signal`: the POSIX
/// program dies by the signal itself (1000 + the signal); the Windows program
/// under wine exits with 128 + the signal.
int InterruptedStatus(int signal);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
void MakeDirs(const std::string& path);
/// Copies a folder tree (files and folders only).
void CopyTree(const std::string& from, const std::string& to);
/// Names in a folder, sorted.
std::vector<std::string> ListDir(const std::string& path);

/// Compares a log with an expected text in which "#" stands for any digit,
/// so that the date and time of a run can be matched honestly.
::testing::AssertionResult LogMatches(const std::string& expected, const std::string& actual);

/// The two banner lines as a default build shows them in plain mode, each
/// ending in LF (code page 866 bytes), written out byte for byte.
std::string BannerScreen();

/// Plain-mode screen text after the two banner lines.
std::string AfterBanner(const std::string& out);

/// The bytes of the log header line: "---" and "Today: ##/##, ##:##:##".
std::string SessionHeader();

/// The creation header of a new log.
std::string CreationHeader();

/// The tear line that ends every message, with its line ends around it:
/// "\r\n--- Wordferry v6.0\r\n" for the expected version.
std::string TearLine();

}  // namespace wfy::e2e

#endif  // WFY_TESTS_E2E_E2E_SUPPORT_H_
