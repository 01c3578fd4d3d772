#include "platform/path_mapping.h"

#include "text/ascii_text.h"

namespace wfy::platform {
namespace {

using text::IsAsciiLetter;

std::string Slashes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace

std::optional<std::string> MapDosPath(std::string_view dos_path, const EnvironmentLookup& environment) {
  if (dos_path.size() < 2 || dos_path[1] != ':' || !IsAsciiLetter(dos_path[0])) return Slashes(dos_path);

  char letter = text::AsciiUpper(dos_path[0]);
  const std::string variable = std::string("WFY_DRIVE_") + letter;
  const char* root_value = environment ? environment(variable.c_str()) : nullptr;
  if (root_value == nullptr || *root_value == '\0') return std::nullopt;

  // Join at exactly one "/": "C:\X", "C:X" and a root written with or
  // without its own trailing "/" all give <root>/X.
  std::string root(root_value);
  while (!root.empty() && root.back() == '/') root.pop_back();
  std::string rest = Slashes(dos_path.substr(2));
  if (rest.empty()) return root.empty() ? std::string("/") : root;
  if (rest.front() == '/') return root + rest;
  return root + "/" + rest;
}

}  // namespace wfy::platform
