/*
 * Pins IntText at both ends of the 16-bit range and at one single digit.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

namespace wfy::text {
namespace {

TEST(IntText, DecimalWithoutPadding) {
  EXPECT_EQ(ShortText("0"), IntText(0));
  EXPECT_EQ(ShortText("7"), IntText(7));
  EXPECT_EQ(ShortText("65535"), IntText(65535));
}

}  // namespace
}  // namespace wfy::text
