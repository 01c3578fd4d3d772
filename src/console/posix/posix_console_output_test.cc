/*
 * Tests which locale variable decides on UTF-8 and how a descriptor sink writes and fails. The
 * locale cases pass a lookup over their own map, so the variables set on the host play no part;
 * the sink case runs over a real pipe.
 */
#include "console/posix/posix_console_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/io_failure.h"

namespace wfy::console {
namespace {

// Locales named here are not installed anywhere ("xx_XX"), so the name of
// the variable decides; the first non-empty variable is the one that counts.
TEST(LocaleUsesUtf8Posix, FallsBackToTheVariablesTextWhenTheLocaleIsMissing) {
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    bool utf8;
  } kCases[] = {
      {"LC_ALL names UTF-8", {{"LC_ALL", "xx_XX.UTF-8"}}, true},
      {"LC_CTYPE spelled utf8", {{"LC_CTYPE", "xx_XX.utf8"}}, true},
      {"LANG with a modifier", {{"LANG", "xx_XX.Utf-8@euro"}}, true},
      {"another codeset", {{"LANG", "xx_XX.ISO-8859-5"}}, false},
      {"no codeset", {{"LANG", "xx_XX"}}, false},
      {"empty LC_ALL is skipped", {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "xx_XX.UTF-8"}}, true},
      {"LC_ALL wins over LANG", {{"LC_ALL", "C"}, {"LANG", "xx_XX.UTF-8"}}, false},
      {"LC_CTYPE wins over LANG", {{"LC_CTYPE", "xx_XX.KOI8-R"}, {"LANG", "xx_XX.UTF-8"}}, false},
      {"nothing set", {}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // An unset variable gives nullptr and an empty one gives "", and both must be skipped. The
    // pointer refers into the case's own map, which outlives the call.
    platform::EnvironmentLookup lookup = [&c](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(c.utf8, LocaleUsesUtf8(lookup));
  }
}

TEST(DescriptorSinkPosix, WritesAllBytesAndThrowsOnFailure) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  DescriptorSink(ends[1], "standard output")("hello");
  char buffer[16];
  // Five bytes fit in the pipe's buffer, so the write above returned although nothing was reading
  // yet.
  ASSERT_EQ(5, ::read(ends[0], buffer, sizeof buffer));
  EXPECT_EQ("hello", std::string(buffer, 5));
  ::close(ends[0]);
  ::close(ends[1]);
  try {
    // Both ends are closed, so the write fails with EBADF. With only the read end closed it would
    // raise SIGPIPE instead.
    DescriptorSink(ends[1], "standard output")("x");
    FAIL() << "no IoFailure";
  } catch (const platform::IoFailure& failure) {
    EXPECT_EQ(platform::DosError::kFileNotOpen, failure.code);
    EXPECT_EQ("writing", failure.operation);
    EXPECT_EQ("standard output", failure.path);
  }
}
}  // namespace
}  // namespace wfy::console
