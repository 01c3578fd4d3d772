/*
 * Checks that DirectoryExists removes at most one trailing slash or backslash before it queries
 * the file system. Each case compares both the returned answer and the exact path that reached the
 * recording fake.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"

namespace wfy::platform {
namespace {

// Records what the probe asks the file system, so the trailing-separator rule
// shows even though the fake ignores trailing separators itself.
class ProbeRecorder : public support::FakeFileSystem {
 public:
  bool DoDirectoryExists(std::string_view path) override {
    // Stores an owned copy, since the view may not outlive the call.
    asked.emplace_back(path);
    return FakeFileSystem::DoDirectoryExists(path);
  }
  std::vector<std::string> asked;
};

TEST(DirectoryExists, DropsOneTrailingSeparator) {
  ProbeRecorder fs;
  fs.AddFolder("C:\\FIDO\\NETMAIL");
  fs.AddFile("C:\\FIDO\\T-MAIL.CTL", "");
  const struct {
    const char* name;
    const char* path;
    // Path expected after the cut: of two trailing backslashes one remains, and forward slashes
    // inside the path stay as they are.
    const char* asked;
    bool exists;
  } kCases[] = {
      {"backslash dropped", "C:\\FIDO\\NETMAIL\\", "C:\\FIDO\\NETMAIL", true},
      {"without backslash", "C:\\FIDO\\NETMAIL", "C:\\FIDO\\NETMAIL", true},
      {"slash counts as backslash", "C:/FIDO/NETMAIL/", "C:/FIDO/NETMAIL", true},
      {"only one separator dropped", "C:\\FIDO\\NETMAIL\\\\", "C:\\FIDO\\NETMAIL\\", true},
      {"empty text", "", "", true},
      {"lone backslash", "\\", "", true},
      {"drive root", "C:\\", "C:", true},
      {"missing folder", "C:\\FIDO\\OUTBOUND\\", "C:\\FIDO\\OUTBOUND", false},
      {"a file is no folder", "C:\\FIDO\\T-MAIL.CTL", "C:\\FIDO\\T-MAIL.CTL", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by all cases, so paths left from the previous one would break the
    // comparison below.
    fs.asked.clear();
    EXPECT_EQ(c.exists, DirectoryExists(fs, c.path));
    // Comparing the whole vector also demands exactly one query per call.
    EXPECT_EQ(std::vector<std::string>{c.asked}, fs.asked);
  }
}

}  // namespace
}  // namespace wfy::platform
