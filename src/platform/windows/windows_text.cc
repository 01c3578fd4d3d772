/*
 * Converts text between a code page and UTF-16 through one helper for each direction, with the
 * public functions choosing the code page and the handling of lost characters. Each helper calls
 * the system twice, first to measure, then to fill a string of that size. Empty input and a failed
 * measurement both give an empty string.
 */
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace wfy::platform {
namespace {

std::wstring ToWide(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int length = static_cast<int>(bytes.size());
  // The explicit length lets a view without a closing NUL be converted, and keeps a terminator out
  // of the result.
  int size = ::MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(code_page, 0, bytes.data(), length, wide.data(), size);
  return wide;
}

std::string FromWide(UINT code_page, DWORD flags, const char* default_char, std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  int size = ::WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0, default_char, nullptr);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(code_page, flags, text.data(), length, bytes.data(), size, default_char, nullptr);
  return bytes;
}

}  // namespace

std::wstring WideFromCp866(std::string_view bytes) { return ToWide(kCp866, bytes); }

// Without the flag the system could pick a similar letter before falling back to "?".
std::string Cp866FromWide(std::wstring_view text) { return FromWide(kCp866, WC_NO_BEST_FIT_CHARS, "?", text); }

// UTF-8 takes neither flags nor a default character.
std::string Utf8FromWide(std::wstring_view text) { return FromWide(CP_UTF8, 0, nullptr, text); }

std::wstring WideFromUtf8(std::string_view bytes) { return ToWide(CP_UTF8, bytes); }

}  // namespace wfy::platform
