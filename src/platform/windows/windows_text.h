// Texts between the program's code page 866 bytes and Windows' UTF-16.
#ifndef WFY_PLATFORM_WINDOWS_WINDOWS_TEXT_H_
#define WFY_PLATFORM_WINDOWS_WINDOWS_TEXT_H_

#include <string>
#include <string_view>

namespace wfy::platform {

/// The code page of every text the program reads and writes: the control
/// file, the log and the screen.
inline constexpr unsigned kCp866 = 866;

/// The UTF-16 form of code page 866 bytes (path texts come from the control
/// file, which is in that code page). Every byte has a character.
std::wstring WideFromCp866(std::string_view bytes);

/// The code page 866 bytes of a UTF-16 text; a character that code page 866
/// cannot hold becomes "?" (never a look-alike letter, which would name
/// another file).
std::string Cp866FromWide(std::wstring_view text);

/// UTF-8 and UTF-16 both ways, for texts that are not code page 866 (the
/// values of environment variables).
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view bytes);

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_WINDOWS_WINDOWS_TEXT_H_
