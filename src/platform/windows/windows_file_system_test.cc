// The Windows host's file system, tried in a folder of its own under the
// system's temporary folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "platform/windows/windows_file_system.h"
#include "support/interruption_scope.h"

namespace wfy::platform {
namespace {

namespace fs = std::filesystem;

/// An environment of the given variables only.
EnvironmentLookup Variables(std::map<std::string, std::string> values) {
  auto kept = std::make_shared<const std::map<std::string, std::string>>(std::move(values));
  return [kept](const char* name) -> const char* {
    auto it = kept->find(name);
    return it == kept->end() ? nullptr : it->second.c_str();
  };
}

/// Another process (wfy_hold_log_lock, beside this program) that holds the
/// lock of a log's writers until released.
class LogLockHolder {
 public:
  explicit LogLockHolder(const fs::path& log) {
    wchar_t self[MAX_PATH + 1];
    DWORD size = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    const fs::path holder = fs::path(std::wstring(self, size)).parent_path() / L"wfy_hold_log_lock.exe";
    std::wstring command = L"\"" + holder.wstring() + L"\" \"" + log.wstring() + L"\"";
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE child_in = nullptr;
    HANDLE child_out = nullptr;
    if (!::CreatePipe(&child_in, &release_, &inherited, 0) || !::CreatePipe(&ready_, &child_out, &inherited, 0)) {
      ADD_FAILURE() << "CreatePipe failed";
      return;
    }
    ::SetHandleInformation(release_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(ready_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                    &process);
    ::CloseHandle(child_in);
    ::CloseHandle(child_out);
    if (!started) {
      ADD_FAILURE() << "cannot start wfy_hold_log_lock: error " << ::GetLastError();
      return;
    }
    ::CloseHandle(process.hThread);
    process_ = process.hProcess;
    char word[16] = {};
    DWORD got = 0;
    if (!::ReadFile(ready_, word, sizeof word - 1, &got, nullptr) || !std::string(word, got).starts_with("locked")) {
      ADD_FAILURE() << "wfy_hold_log_lock did not take the lock";
    }
  }
  ~LogLockHolder() {
    Release();
    if (ready_ != nullptr) ::CloseHandle(ready_);
  }
  LogLockHolder(const LogLockHolder&) = delete;
  LogLockHolder& operator=(const LogLockHolder&) = delete;

  /// Ends the holder, and so its lock.
  void Release() {
    if (release_ != nullptr) ::CloseHandle(std::exchange(release_, nullptr));
    if (process_ != nullptr) {
      ::WaitForSingleObject(process_, 10'000);
      ::CloseHandle(std::exchange(process_, nullptr));
    }
  }

 private:
  HANDLE release_ = nullptr;
  HANDLE ready_ = nullptr;
  HANDLE process_ = nullptr;
};

class WindowsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_NE(0u, ::GetTempPathW(MAX_PATH + 1, temp));
    root_ = fs::path(temp) / ("wfy-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "Mail");
  }
  void TearDown() override {
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(root_);
  }

  /// The DOS path text of `relative` under the test folder, with "\".
  ShortText Dos(const std::string& relative) const {
    std::string text = root_.string() + "\\" + relative;
    for (char& c : text)
      if (c == '/') c = '\\';
    return text;
  }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream file(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  /// The names in a folder under the test folder, sorted.
  std::vector<std::string> Names(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / relative)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  /// The one file written aside in a folder, opened the way a virus scanner
  /// opens a new file: for reading, sharing no delete, so that the file
  /// cannot be moved while it is open.
  HANDLE OpenLikeAScanner(const std::string& relative) const {
    for (const auto& entry : fs::directory_iterator(root_ / relative)) {
      if (!entry.path().filename().string().starts_with(".wfy-")) continue;
      return ::CreateFileW(entry.path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }
    return INVALID_HANDLE_VALUE;
  }

  fs::path root_;
  // No drive variables: the tests' drives are the system's own, whatever
  // the environment they run in.
  WindowsFileSystem files_{Variables({})};
};

TEST_F(WindowsFileSystemTest, DeviceIsNoFileAndAFileHeldOpenIsThere) {
  Write("Mail/1.msg", "x");
  EXPECT_FALSE(files_.FileExists("NUL")) << "a device is no file";
  EXPECT_FALSE(files_.FileExists("CON")) << "a device is no file";
  EXPECT_FALSE(files_.FileExists(Dos("Mail/NUL"))) << "a device is no file in any folder";
  // Decided without opening it: a file another program holds open for
  // itself alone is there all the same.
  HANDLE alone = ::CreateFileW((root_ / "Mail/1.msg").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, alone);
  EXPECT_TRUE(files_.FileExists(Dos("Mail/1.msg")));
  ::CloseHandle(alone);
}

TEST_F(WindowsFileSystemTest, DriveVariableStartsTheDriveAtAFolder) {
  Write("Mail/1.msg", "x");
  fs::create_directories(root_ / L"\u0423\u0437\u0435\u043B");  // "Узел"
  std::ofstream(root_ / L"\u0423\u0437\u0435\u043B" / L"2.msg") << "x";
  const std::string root = root_.string();
  std::string slashed = root;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string own_drive = std::string("WFY_DRIVE_") + static_cast<char>(std::toupper(root[0]));
  const struct {
    const char* name;
    std::map<std::string, std::string> variables;
    std::string path;
    bool exists;
  } kCases[] = {
      {"drive and backslash", {{"WFY_DRIVE_Q", root}}, "Q:\\Mail\\1.msg", true},
      {"letter in lower case", {{"WFY_DRIVE_Q", root}}, "q:\\MAIL\\1.MSG", true},
      {"drive-relative", {{"WFY_DRIVE_Q", root}}, "Q:Mail\\1.msg", true},
      {"folder with its trailing separator", {{"WFY_DRIVE_Q", root + "\\"}}, "Q:\\Mail\\1.msg", true},
      {"folder written with slashes", {{"WFY_DRIVE_Q", slashed + "/"}}, "Q:/Mail/1.msg", true},
      {"folder named in UTF-8", {{"WFY_DRIVE_Q", root + "\\\xD0\xA3\xD0\xB7\xD0\xB5\xD0\xBB"}}, "Q:\\2.msg", true},
      {"a drive the system has, mapped", {{own_drive, root + "\\Mail"}}, root.substr(0, 2) + "\\1.msg", true},
      {"the mapped drive's own path is gone", {{own_drive, root + "\\Mail"}}, Dos("Mail/1.msg").str(), false},
      {"another drive's variable", {{"WFY_DRIVE_Q", root}}, "R:\\Mail\\1.msg", false},
      {"no variable: the system's drive", {}, Dos("Mail/1.msg").str(), true},
      {"empty variable: the system's drive", {{own_drive, ""}}, Dos("Mail/1.msg").str(), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WindowsFileSystem files(Variables(c.variables));
    EXPECT_EQ(c.exists, files.FileExists(c.path));
  }
  WindowsFileSystem mapped(Variables({{"WFY_DRIVE_Q", root}}));
  EXPECT_TRUE(mapped.DirectoryExists("Q:")) << "the drive's root is the folder";
  std::unique_ptr<AsideFile> aside;
  ASSERT_EQ(DosError::kNone, mapped.CreateAside("Q:\\Mail", &aside));
  ASSERT_EQ(DosError::kNone, aside->Write("three"));
  bool taken = true;
  ASSERT_EQ(DosError::kNone, aside->Publish("Q:\\Mail\\3.msg", &taken));
  EXPECT_FALSE(taken);
  EXPECT_EQ("three", Read("Mail/3.msg"));
}

// Path texts are code page 866 bytes, the control file's: a Cyrillic folder
// name means the same folder on every Windows, whatever its ANSI code page.
TEST_F(WindowsFileSystemTest, PathTextsAreCodePage866) {
  const fs::path mail = root_ / L"\u041F\u043E\u0447\u0442\u0430";  // "Почта"
  fs::create_directories(mail);
  std::ofstream(mail / L"\u65E5.txt") << "x";  // a name code page 866 cannot hold
  const ShortText folder = Dos("\x8F\xAE\xE7\xE2\xA0");
  EXPECT_TRUE(files_.DirectoryExists(folder));
  std::unique_ptr<AsideFile> aside;
  ASSERT_EQ(DosError::kNone, files_.CreateAside(folder, &aside));
  ASSERT_EQ(DosError::kNone, aside->Write("message"));
  bool taken = true;
  ASSERT_EQ(DosError::kNone, aside->Publish(folder + "\\1.msg", &taken));
  EXPECT_FALSE(taken);
  EXPECT_TRUE(files_.FileExists(folder + "\\1.MSG"));
  std::ifstream written(mail / L"1.msg", std::ios::binary);
  EXPECT_EQ("message", std::string(std::istreambuf_iterator<char>(written), {}));
  std::vector<std::string> names;
  ASSERT_EQ(DosError::kNone, files_.ListFolder(Dos(""), &names));
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "\x8F\xAE\xE7\xE2\xA0"));
  ASSERT_EQ(DosError::kNone, files_.ListFolder(folder, &names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"1.msg", "?.txt"}), names);
}

// A message put in place just before Ctrl-C must still get its "Success!":
// an interruption never stops a log line that has its turn. The run stops at
// its next file operation instead.
TEST_F(WindowsFileSystemTest, InterruptionNeverStopsALogLine) {
  std::unique_ptr<OutputFile> log;
  ASSERT_EQ(DosError::kNone, files_.CreateNew(Dos("wfy.log"), &log));
  ASSERT_EQ(DosError::kNone, log->Write("first\r\n"));
  {
    support::InterruptionScope sigint(SIGINT);
    EXPECT_EQ(DosError::kNone, log->Write("Success!\r\n"));
    std::unique_ptr<InputFile> in;
    EXPECT_THROW(std::ignore = files_.OpenRead(Dos("wfy.log"), &in), Interrupted);
    EXPECT_EQ(DosError::kNone, log->Write("last\r\n"));  // the lock of the line before is gone
  }
  EXPECT_EQ(DosError::kNone, log->Close());
  EXPECT_EQ("first\r\nSuccess!\r\nlast\r\n", Read("wfy.log"));
}

// Another run stuck in the middle of a log write holds the writers' lock: a
// reader still reads the whole log, a write waits for its turn, and Ctrl-C
// ends the wait (the console's handler records it from another thread).
TEST_F(WindowsFileSystemTest, LogWriteWaitsForItsTurnAndCtrlCEndsTheWait) {
  Write("wfy.log", "first\r\n");
  std::unique_ptr<OutputFile> log;
  ASSERT_EQ(DosError::kNone, files_.OpenAppend(Dos("wfy.log"), &log));
  LogLockHolder holder(root_ / "wfy.log");
  std::string bytes;
  EXPECT_EQ(DosError::kNone, ReadWholeFile(files_, Dos("wfy.log"), &bytes, 100)) << "a reader is refused";
  EXPECT_EQ("first\r\n", bytes);
  {
    support::InterruptionScope interruption;
    std::thread ctrl_c([] {
      ::Sleep(300);
      RecordInterruption(SIGINT);
    });
    // Without its check between tries the write would end after ten seconds
    // with an error instead.
    EXPECT_THROW(std::ignore = log->Write("never\r\n"), Interrupted);
    ctrl_c.join();
  }
  holder.Release();
  EXPECT_EQ(DosError::kNone, log->Write("last\r\n"));
  EXPECT_EQ(DosError::kNone, log->Close());
  EXPECT_EQ("first\r\nlast\r\n", Read("wfy.log"));
}

// Another run holds the lock only for a moment: a line that waits for it is
// written even when Ctrl-C came meanwhile (it may be the "Success!" of a
// message already in place).
TEST_F(WindowsFileSystemTest, LogLineWaitingAMomentIsWrittenDespiteCtrlC) {
  Write("wfy.log", "first\r\n");
  std::unique_ptr<OutputFile> log;
  ASSERT_EQ(DosError::kNone, files_.OpenAppend(Dos("wfy.log"), &log));
  LogLockHolder holder(root_ / "wfy.log");
  {
    support::InterruptionScope sigint(SIGINT);
    std::thread other_run_done([&holder] {
      ::Sleep(100);
      holder.Release();
    });
    EXPECT_EQ(DosError::kNone, log->Write("Success!\r\n"));
    other_run_done.join();
  }
  EXPECT_EQ(DosError::kNone, log->Close());
  EXPECT_EQ("first\r\nSuccess!\r\n", Read("wfy.log"));
}

/// The lock another run holds on a lock file: one through another handle.
HANDLE LockAsAnotherRun(const fs::path& path) {
  HANDLE other = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, other);
  OVERLAPPED first_byte{};
  EXPECT_TRUE(::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first_byte));
  return other;
}

TEST_F(WindowsFileSystemTest, LockWaitsForAnotherHolderUntilItsWaitHasPassed) {
  Write("WFYSENT.LCK", "");
  HANDLE other = LockAsAnotherRun(root_ / "WFYSENT.LCK");
  std::unique_ptr<FileLock> lock;
  bool held = false;
  ULONGLONG started = ::GetTickCount64();
  ASSERT_EQ(DosError::kNone, files_.LockFile(Dos("WFYSENT.LCK"), std::chrono::milliseconds(300), &lock, &held));
  ULONGLONG waited = ::GetTickCount64() - started;
  EXPECT_TRUE(held);
  EXPECT_EQ(nullptr, lock);
  EXPECT_GE(waited, 290u);  // the tick counts in steps of its own
  EXPECT_LT(waited, 2000u);

  // Let go during the wait: the lock is taken at the next try.
  std::thread lets_go([other] {
    ::Sleep(100);
    ::CloseHandle(other);
  });
  ASSERT_EQ(DosError::kNone, files_.LockFile(Dos("WFYSENT.LCK"), std::chrono::milliseconds(300), &lock, &held));
  lets_go.join();
  EXPECT_FALSE(held);
  ASSERT_NE(nullptr, lock);
  EXPECT_TRUE(lock->StillHeld());
}

TEST_F(WindowsFileSystemTest, CtrlCEndsTheLockWait) {
  Write("WFYSENT.LCK", "");
  HANDLE other = LockAsAnotherRun(root_ / "WFYSENT.LCK");
  {
    support::InterruptionScope interruption;
    std::thread ctrl_c([] {
      ::Sleep(50);
      RecordInterruption(SIGINT);
    });
    std::unique_ptr<FileLock> lock;
    bool held = false;
    EXPECT_THROW(std::ignore = files_.LockFile(Dos("WFYSENT.LCK"), std::chrono::milliseconds(300), &lock, &held),
                 Interrupted);
    ctrl_c.join();
  }
  ::CloseHandle(other);
}

// A virus scanner or the indexer that opens a new message for a moment keeps
// it from moving into place: publishing tries again for about two seconds.
TEST_F(WindowsFileSystemTest, PublishWaitsForAScannerThatHoldsTheNewFile) {
  std::unique_ptr<AsideFile> aside;
  ASSERT_EQ(DosError::kNone, files_.CreateAside(Dos("Mail"), &aside));
  ASSERT_EQ(DosError::kNone, aside->Write("message"));
  HANDLE scanner = OpenLikeAScanner("Mail");
  ASSERT_NE(INVALID_HANDLE_VALUE, scanner);
  std::thread done([scanner] {
    ::Sleep(500);
    ::CloseHandle(scanner);
  });
  bool taken = true;
  EXPECT_EQ(DosError::kNone, aside->Publish(Dos("Mail/1.msg"), &taken));
  done.join();
  EXPECT_FALSE(taken);
  EXPECT_EQ((std::vector<std::string>{"1.msg"}), Names("Mail"));
  EXPECT_EQ("message", Read("Mail/1.msg"));
}

TEST_F(WindowsFileSystemTest, PublishGivesUpOnAFileHeldForLong) {
  std::unique_ptr<AsideFile> aside;
  ASSERT_EQ(DosError::kNone, files_.CreateAside(Dos("Mail"), &aside));
  ASSERT_EQ(DosError::kNone, aside->Write("message"));
  HANDLE scanner = OpenLikeAScanner("Mail");
  ASSERT_NE(INVALID_HANDLE_VALUE, scanner);
  bool taken = true;
  IoStatus status = aside->Publish(Dos("Mail/1.msg"), &taken);
  EXPECT_EQ(DosError::kAccessDenied, status);
  EXPECT_EQ(ERROR_SHARING_VIOLATION, status.host_error());
  EXPECT_FALSE(taken);
  ::CloseHandle(scanner);
  aside.reset();
  EXPECT_EQ(std::vector<std::string>{}, Names("Mail")) << "nothing in place, nothing left";
}

}  // namespace
}  // namespace wfy::platform
