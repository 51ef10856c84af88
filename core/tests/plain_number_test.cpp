/*
 * Checks that formatPlainNumber writes a double in fixed notation with the shortest digits that
 * round-trip. Rounding noise such as 0.1 + 0.2 stays visible, negative zero prints as "0", and NaN
 * and the infinities are spelled out.
 */
#include "core/text/plain_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace lodrin {
namespace {

TEST(FormatPlainNumber, ShortestDigitsWithoutExponent) {
  struct Row {
    double value;
    const char* expected;
  };
  for (const Row& row : std::vector<Row>{
           {0.75, "0.75"},
           {200, "200"},
           {-2.5, "-2.5"},
           {-0.0, "0"},
           {1e-7, "0.0000001"},
           {0.0001, "0.0001"},
           {1e21, "1000000000000000000000"},
           {0.1 + 0.2, "0.30000000000000004"},
           {0.25 + 6 * 0.35, "2.3499999999999996"},
           {std::numeric_limits<double>::quiet_NaN(), "NaN"},
           {-std::numeric_limits<double>::infinity(), "-Infinity"},
       }) {
    EXPECT_EQ(formatPlainNumber(row.value), row.expected) << row.value;
  }
  // 1.5e300 must come out as "15" followed by 299 zeros, never in exponent form.
  EXPECT_EQ(formatPlainNumber(1.5e300), "15" + std::string(299, '0'));
}

}  // namespace
}  // namespace lodrin
