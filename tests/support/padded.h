// Fixed-width fields of the stored message, as the tests spell them.
#ifndef WFY_TESTS_SUPPORT_PADDED_H_
#define WFY_TESTS_SUPPORT_PADDED_H_

#include <cstddef>
#include <string>

namespace wfy::support {

/// `text` followed by zero bytes up to `width`.
inline std::string Padded(std::string text, std::size_t width) {
  text.resize(width, '\0');
  return text;
}

}  // namespace wfy::support

#endif  // WFY_TESTS_SUPPORT_PADDED_H_
