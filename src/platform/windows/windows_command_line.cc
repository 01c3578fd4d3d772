// What a Windows process is started with, read as wide text: the arguments
// and the environment. The C runtime's narrow forms pass through the ANSI
// code page, which loses every character it lacks.
#include <windows.h>
#include <shellapi.h>

#include <map>
#include <memory>

#include "platform/command_line.h"
#include "platform/path_mapping.h"
#include "platform/windows/windows_text.h"

namespace wfy::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Cp866FromWide(words[i]));
  ::LocalFree(words);
  return arguments;
}

// The values in UTF-8, which keeps every character of the wide text; the
// file system turns a drive's folder back into wide text as it was.
EnvironmentLookup ProcessEnvironment() {
  auto values = std::make_shared<std::map<std::string, std::string>>();
  return [values](const char* name) -> const char* {
    std::wstring wide_name = WideFromUtf8(name);
    std::wstring value;
    for (DWORD size = 0;;) {
      // The length when the value fits the buffer; else the size it needs,
      // its terminating NUL included; 0 with an error when it is not set.
      ::SetLastError(ERROR_SUCCESS);
      DWORD got = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
      if (got == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
      if (got < size || got == 0) {
        value.resize(got);
        break;
      }
      size = got;
      value.resize(size);
    }
    std::string& kept = (*values)[name];
    kept = Utf8FromWide(value);
    return kept.c_str();
  };
}

}  // namespace wfy::platform
