/*
 * Runs MapDosPath against a fixed set of drive variables, so the results do not depend on the
 * environment of the machine. The table pairs each DOS text with the expected host path, or with
 * nullopt where the drive has no folder. No file is touched: only texts are compared.
 */
#include "platform/path_mapping.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace wfy::platform {
namespace {

EnvironmentLookup FakeEnvironment() {
  // Static, because the lookup hands out pointers into these strings after this function has
  // returned. WFY_DRIVE_c is a decoy: "c:\fido" must be looked up as WFY_DRIVE_C.
  static const std::map<std::string, std::string> kVariables = {
      {"WFY_DRIVE_C", "/srv/fido/c"}, {"WFY_DRIVE_D", "/srv/d/"}, {"WFY_DRIVE_R", "/"},
      {"WFY_DRIVE_E", ""},            {"WFY_DRIVE_F", "rel/f"},   {"WFY_DRIVE_c", "/lower-case-name"}};
  return [](const char* name) -> const char* {
    auto it = kVariables.find(name);
    // An unset name gives nullptr while E gives an empty text; MapDosPath must treat both as no
    // folder.
    return it == kVariables.end() ? nullptr : it->second.c_str();
  };
}

TEST(MapDosPath, MapsSlashesAndDrives) {
  const struct {
    const char* name;
    std::string in;
    std::optional<std::string> out;
  } kCases[] = {
      {"absolute on a drive", "C:\\FIDO\\NETMAIL", "/srv/fido/c/FIDO/NETMAIL"},
      {"drive letter in lower case", "c:\\fido\\chat.log", "/srv/fido/c/fido/chat.log"},
      {"drive-relative starts at the drive root", "C:CHAT.LOG", "/srv/fido/c/CHAT.LOG"},
      {"drive-relative with folders", "c:LOG\\CHAT.LOG", "/srv/fido/c/LOG/CHAT.LOG"},
      {"bare drive", "C:", "/srv/fido/c"},
      {"drive root keeps its slash", "C:\\", "/srv/fido/c/"},
      {"trailing backslash kept", "C:\\FIDO\\NETMAIL\\", "/srv/fido/c/FIDO/NETMAIL/"},
      {"root folder with its own slash", "D:\\MAIL", "/srv/d/MAIL"},
      {"drive mapped to /", "R:\\MAIL", "/MAIL"},
      {"drive mapped to /, relative", "R:MAIL", "/MAIL"},
      {"bare drive mapped to /", "R:", "/"},
      {"relative drive folder", "F:\\X", "rel/f/X"},
      {"drive without variable", "Z:\\FIDO", std::nullopt},
      {"drive with empty variable", "E:\\FIDO", std::nullopt},
      {"relative DOS path", "FIDO\\T-MAIL.CTL", "FIDO/T-MAIL.CTL"},
      {"host path passes", "/srv/fido/t-mail.ctl", "/srv/fido/t-mail.ctl"},
      {"mixed separators", "LOG/sub\\CHAT.LOG", "LOG/sub/CHAT.LOG"},
      {"plain file name", "$$$.$$$", "$$$.$$$"},
      {"empty text", "", ""},
      {"digit before colon is no drive", "1:\\X", "1:/X"},
      {"colon later is no drive", "AB:\\X", "AB:/X"},
      {"single letter", "C", "C"},
  };
  const EnvironmentLookup environment = FakeEnvironment();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.out, MapDosPath(c.in, environment));
  }
}

TEST(MapDosPath, NoEnvironmentLeavesDrivesUnresolved) {
  // Calling an empty std::function would throw, so MapDosPath has to test it before the lookup.
  EXPECT_EQ(std::nullopt, MapDosPath("C:\\X", EnvironmentLookup{}));
  // The second character is no colon, so no drive is looked up.
  EXPECT_EQ(std::optional<std::string>("A/B"), MapDosPath("A\\B", EnvironmentLookup{}));
}

}  // namespace
}  // namespace wfy::platform
