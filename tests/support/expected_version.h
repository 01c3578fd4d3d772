// The version the tests expect the program to show. Spelled out here, not
// taken from the program's own constant, so that a test compares what the
// program shows with a fixed text and not with itself.
#ifndef WFY_TESTS_SUPPORT_EXPECTED_VERSION_H_
#define WFY_TESTS_SUPPORT_EXPECTED_VERSION_H_

namespace wfy::support {

inline constexpr const char* kExpectedVersion = "6.0";

}  // namespace wfy::support

#endif  // WFY_TESTS_SUPPORT_EXPECTED_VERSION_H_
