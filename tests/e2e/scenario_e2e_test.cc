// Whole runs on scenario folders, compared file by file with expected files
// written by hand.
//
// A scenario folder holds:
//   args       the command-line words, one a line
//   env        optional: NAME=VALUE lines (WFY_DRIVE_C is set to the drive)
//   folders    optional: folders to create before the run, one a line
//   c/         the drive C: tree
//   work/      optional: the run's current folder
//   expected/  one .want file per file the run must leave (paths relative to
//              the run's root, e.g. c/TMAIL/NETMAIL/1.msg.want, work/wfy.log.want),
//              plus stdout.want (plain-mode screen) and status (exit status).
// After the run the tree must hold exactly the input files and the expected ones.
//
// A .want file describes bytes, one item a line ("#" starts a comment):
//   text "..." N    the text, zero-padded to N bytes
//   u16 N           a little-endian 16-bit word (-1 is 65535)
//   line "..."      the text and CR LF
//   lf "..."        the text and LF
//   banner          the two banner lines of the screen, each with LF (BannerScreen)
// In texts, \xNN is a byte, \" and \\ stand for themselves, \d is any digit and
// \a any letter (for the date and time of a run).
// An optional file `runs` says how often the program runs (default once).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "e2e/e2e_support.h"

namespace wfy::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kAnyDigit = -1;
constexpr int kAnyLetter = -2;

using Pattern = std::vector<int>;  // a byte, or kAnyDigit

bool ParseQuoted(std::istringstream& in, Pattern* out, std::string* error) {
  in >> std::ws;
  if (in.get() != '"') {
    *error = "expected a quoted text";
    return false;
  }
  for (int c; (c = in.get()) != EOF;) {
    if (c == '"') return true;
    if (c != '\\') {
      out->push_back(static_cast<unsigned char>(c));
      continue;
    }
    int e = in.get();
    if (e == 'd') {
      out->push_back(kAnyDigit);
    } else if (e == 'a') {
      out->push_back(kAnyLetter);
    } else if (e == 'x') {
      char hex[3] = {static_cast<char>(in.get()), static_cast<char>(in.get()), 0};
      out->push_back(static_cast<int>(std::strtol(hex, nullptr, 16)));
    } else {
      out->push_back(e);
    }
  }
  *error = "unterminated text";
  return false;
}

::testing::AssertionResult ParseWanted(const std::string& path, Pattern* pattern) {
  std::ifstream file(path);
  std::string raw;
  int number = 0;
  while (std::getline(file, raw)) {
    ++number;
    std::istringstream in(raw);
    std::string verb, error;
    in >> verb;
    if (verb.empty() || verb[0] == '#') continue;
    bool ok = true;
    if (verb == "text") {
      Pattern text;
      std::size_t width = 0;
      ok = ParseQuoted(in, &text, &error) && static_cast<bool>(in >> width) && text.size() <= width;
      if (ok) {
        text.resize(width, 0);
        pattern->insert(pattern->end(), text.begin(), text.end());
      }
    } else if (verb == "u16") {
      long value = 0;
      ok = static_cast<bool>(in >> value);
      pattern->push_back(static_cast<int>(value & 0xFF));
      pattern->push_back(static_cast<int>((value >> 8) & 0xFF));
    } else if (verb == "banner") {
      for (char c : BannerScreen()) pattern->push_back(static_cast<unsigned char>(c));
    } else if (verb == "line" || verb == "lf") {
      ok = ParseQuoted(in, pattern, &error);
      if (verb == "line") pattern->push_back('\r');
      pattern->push_back('\n');
    } else {
      ok = false;
      error = "unknown item " + verb;
    }
    if (!ok) return ::testing::AssertionFailure() << path << ":" << number << ": bad item " << error;
  }
  return ::testing::AssertionSuccess();
}

std::string Show(const Pattern& pattern) {
  std::string text;
  for (int c : pattern) text += c == kAnyDigit ? '#' : c == kAnyLetter ? '@' : static_cast<char>(c);
  return text;
}

::testing::AssertionResult Matches(const std::string& want_path, const std::string& actual) {
  Pattern expected;
  if (auto parsed = ParseWanted(want_path, &expected); !parsed) return parsed;
  bool same = expected.size() == actual.size();
  std::size_t at = 0;
  for (; same && at < expected.size(); ++at) {
    unsigned char a = static_cast<unsigned char>(actual[at]);
    if (expected[at] == kAnyDigit) {
      same = a >= '0' && a <= '9';
    } else if (expected[at] == kAnyLetter) {
      same = (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z');
    } else {
      same = expected[at] == a;
    }
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << want_path << " differs (size " << expected.size() << " vs "
                                       << actual.size() << ", first difference near byte " << at << ")\nexpected: "
                                       << ::testing::PrintToString(Show(expected))
                                       << "\nactual:   " << ::testing::PrintToString(actual);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

void RunScenario(const std::string& name) {
  SCOPED_TRACE(name);
  const std::string source = std::string(WFY_SOURCE_DIR) + "/tests/e2e/scenarios/" + name;
  TempDir root;
  if (fs::exists(source + "/c")) CopyTree(source + "/c", root / "c");
  if (fs::exists(source + "/work")) CopyTree(source + "/work", root / "work");
  MakeDirs(root / "c");
  MakeDirs(root / "work");
  for (const auto& folder : ReadLines(source + "/folders")) MakeDirs(root / folder);
  std::set<std::string> before = FilesUnder(root.path());

  std::map<std::string, std::string> env = {{"LC_ALL", "C"}, {"WFY_DRIVE_C", root / "c"}};
  for (const auto& line : ReadLines(source + "/env")) env[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  std::vector<std::string> runs = ReadLines(source + "/runs");
  int times = runs.empty() ? 1 : std::stoi(runs[0]);
  RunResult run;
  for (int i = 0; i < times; ++i) run = RunWfy(root / "work", ReadLines(source + "/args"), env);

  const std::string expected_dir = source + "/expected";
  EXPECT_EQ(ReadLines(expected_dir + "/status").at(0), std::to_string(run.exit_status)) << run.err;
  EXPECT_TRUE(Matches(expected_dir + "/stdout.want", run.out));
  std::set<std::string> wanted = before;
  for (const auto& want : FilesUnder(expected_dir)) {
    if (want == "stdout.want" || want == "status") continue;
    std::string produced = want.substr(0, want.size() - std::string(".want").size());
    wanted.insert(produced);
    if (!PathExists(root / produced)) {
      ADD_FAILURE() << "missing " << produced;
      continue;
    }
    EXPECT_TRUE(Matches(expected_dir + "/" + want, ReadFile(root / produced)));
  }
  std::set<std::string> after = FilesUnder(root.path());
  EXPECT_EQ(wanted, after) << "the run left other files than expected";
}

std::vector<std::string> Scenarios() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(std::string(WFY_SOURCE_DIR) + "/tests/e2e/scenarios"))
    if (entry.is_directory()) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class ScenarioE2E : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenarioE2E, RunLeavesExactlyTheExpectedFiles) { RunScenario(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioE2E, ::testing::ValuesIn(Scenarios()),
                         [](const auto& param_info) {
                           std::string name = param_info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace wfy::e2e
