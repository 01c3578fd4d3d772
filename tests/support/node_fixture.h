// A small T-Mail node in a fake file system, for tests of whole runs.
#ifndef WFY_TESTS_SUPPORT_NODE_FIXTURE_H_
#define WFY_TESTS_SUPPORT_NODE_FIXTURE_H_

#include <string>
#include <vector>

#include "support/fake_host.h"
#include "support/recording_console.h"

namespace wfy::support {

inline constexpr const char* kPartnerMarker = "Chat with:";
inline constexpr const char* kIgnoreSuffix = "end of chat";

/// A language file of `texts` texts whose text 120 is kPartnerMarker and text
/// 126 is kIgnoreSuffix (when it has that many).
std::string LanguageFileBytes(int texts = 130);

/// Joins lines with CR LF after each.
std::string DosLines(const std::vector<std::string>& lines);

/// A node under C:\TMAIL with the language file, a control file made of
/// `control_lines`, and the folder C:\TMAIL\NETMAIL.
struct FakeNode {
  FakeFileSystem fs;
  FakeClock clock{{2026, 6, 15, 21, 30, 5}};
  RecordingConsole console;

  explicit FakeNode(const std::vector<std::string>& control_lines);
  /// Runs the program with these command-line words; returns the exit status.
  int Run(const std::vector<std::string>& args);
  std::string Log() const { return fs.Contents("wfy.log"); }
};

}  // namespace wfy::support

#endif  // WFY_TESTS_SUPPORT_NODE_FIXTURE_H_
