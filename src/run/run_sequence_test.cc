#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host_kind.h"
#include "report/help.h"
#include "support/fake_host.h"
#include "support/recording_console.h"

namespace wfy::run {
namespace {

// A file system whose first probe fails in a way no caller expects.
class ThrowingFileSystem : public testing::FakeFileSystem {
 public:
  explicit ThrowingFileSystem(std::function<void()> fail) : fail_(std::move(fail)) {}

 protected:
  bool DoFileExists(std::string_view) override {
    fail_();
    return false;
  }

 private:
  std::function<void()> fail_;
};

TEST(RunWordferry, EveryOtherFailureIsReportedInOneLineAndCleanedUp) {
  const struct {
    const char* name;
    std::function<void()> fail;
    int status;
    const char* line;
  } kCases[] = {
      {"out of range", [] { throw std::out_of_range("vector::_M_range_check: __n (which is 5)\nmore"); }, 217,
       "Runtime error 217 (unexpected failure): vector::_M_range_check: __n (which is 5)"},
      {"plain std::exception", [] { throw std::exception(); }, 217,
       "Runtime error 217 (unexpected failure): std::exception"},
      {"not an exception class", [] { throw 42; }, 217, "Runtime error 217 (unexpected failure): unknown exception"},
      {"memory", [] { throw std::bad_alloc(); }, 203, "I/O error 203 (out of memory) allocating memory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ThrowingFileSystem fs(c.fail);
    testing::RecordingConsole console;
    testing::FakeClock clock;
    EXPECT_EQ(c.status, RunWordferry({fs, console, clock}, {"T-MAIL.CTL", "0"}));
    EXPECT_EQ(std::vector<std::string>{c.line}, console.io_failures());
    EXPECT_TRUE(console.finished());
  }
}

TEST(RunWordferry, HelpAndVersionShowTheirLinesAloneAndOpenNoLog) {
  const struct {
    const char* word;
    std::vector<std::string> lines;
  } kCases[] = {
      {"--help", report::HelpLines(platform::kThisHost)},
      {"-h", report::HelpLines(platform::kThisHost)},
      {"--version", report::VersionLines(platform::kThisHost)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    testing::FakeFileSystem fs;
    testing::RecordingConsole console;
    testing::FakeClock clock;
    EXPECT_EQ(0, RunWordferry({fs, console, clock}, {c.word}));
    std::string shown;
    for (const std::string& line : c.lines) shown += line + "\n";
    EXPECT_EQ(shown, console.text());
    EXPECT_FALSE(fs.Has("wfy.log"));
    EXPECT_TRUE(console.error_copies().empty());
    EXPECT_TRUE(console.finished());
  }
}

}  // namespace
}  // namespace wfy::run
