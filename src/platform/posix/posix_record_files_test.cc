/*
 * Checks how PosixStateFolder picks the state folder, with a table of made-up environments, so
 * neither the real environment nor the disk is touched. The rows cover the order of the three
 * variables, the joining of slashes, and values that are passed over because they are empty or
 * relative.
 */
#include "platform/posix/posix_record_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace wfy::platform {
namespace {

TEST(PosixStateFolder, FromTheFirstVariableThatNamesOne) {
  const struct {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* folder;
  } kCases[] = {
      {"WFY_STATE_DIR first", {{"WFY_STATE_DIR", "/var/lib/wfy"}, {"XDG_STATE_HOME", "/x"}, {"HOME", "/h"}},
       "/var/lib/wfy"},
      {"then XDG_STATE_HOME", {{"XDG_STATE_HOME", "/home/fido/.state"}, {"HOME", "/h"}}, "/home/fido/.state/wfy"},
      {"its trailing slash", {{"XDG_STATE_HOME", "/s/"}}, "/s/wfy"},
      {"a relative XDG_STATE_HOME is ignored", {{"XDG_STATE_HOME", "state"}, {"HOME", "/home/fido"}},
       "/home/fido/.local/state/wfy"},
      {"then HOME", {{"HOME", "/home/fido"}}, "/home/fido/.local/state/wfy"},
      {"empty ones count as unset", {{"WFY_STATE_DIR", ""}, {"XDG_STATE_HOME", ""}, {"HOME", "/h/"}},
       "/h/.local/state/wfy"},
      {"none", {}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.folder, PosixStateFolder([&c](const char* name) -> const char* {
                auto it = c.variables.find(name);
                // An unset variable gives a null pointer and an empty one gives "", so both forms
                // of absence are exercised.
                return it == c.variables.end() ? nullptr : it->second.c_str();
              }));
  }
}

}  // namespace
}  // namespace wfy::platform
