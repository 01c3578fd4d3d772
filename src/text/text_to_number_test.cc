/*
 * Runs TextToNumber over a table of accepted and refused texts and checks both the returned flag
 * and the stored value. The refused rows lack a digit after blanks, sign or "$", or hold a byte
 * that does not belong where it stands.
 */
#include "text/text_to_number.h"

#include <gtest/gtest.h>

namespace wfy::text {
namespace {

TEST(TextToNumber, ConvertsWholeTextsOnly) {
  const struct {
    const char* name;
    const char* text;
    bool ok;
    std::int32_t value;
  } kCases[] = {
      {"decimal", "712", true, 712},
      {"zero", "0", true, 0},
      {"leading zeros", "00045", true, 45},
      {"plus sign", "+45", true, 45},
      {"minus sign", "-45", true, -45},
      {"hex upper case", "$2C8", true, 712},
      {"hex lower case", "$2c8", true, 712},
      {"hex mixed case", "$aBcD", true, 0xABCD},
      {"signed hex", "-$10", true, -16},
      {"leading blanks", "   45", true, 45},
      {"blanks before sign", "  -7", true, -7},
      {"five digits", "40000", true, 40000},
      {"largest 32-bit", "2147483647", true, 2147483647},
      {"empty", "", false, 0},
      {"blanks only", "   ", false, 0},
      {"lone plus", "+", false, 0},
      {"lone minus", "-", false, 0},
      {"lone dollar", "$", false, 0},
      {"sign and dollar", "-$", false, 0},
      {"trailing blank", "45 ", false, 0},
      {"blank after sign", "- 45", false, 0},
      {"letter after digits", "45x", false, 0},
      {"hex digit without dollar", "2C8", false, 0},
      {"non-hex after dollar", "$2G", false, 0},
      {"two signs", "--45", false, 0},
      {"tab is no blank", "\t45", false, 0},
      {"point", "45.2", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts from a value that no row expects, so a refused text passes only if the function
    // itself stores 0.
    std::int32_t value = 12345;
    EXPECT_EQ(c.ok, TextToNumber(c.text, &value));
    EXPECT_EQ(c.value, value);
  }
}

}  // namespace
}  // namespace wfy::text
