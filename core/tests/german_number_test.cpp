/*
 * Checks formatGermanNumber: dots group thousands and a comma separates the decimals. Rounding
 * works half away from zero on the shortest decimal form of the double rather than its exact
 * binary value, so results differ from formatFixed on inputs like 1.005. Decimals beyond
 * minDecimals are kept only while they are non-zero, a result that rounds to zero drops its sign,
 * and NaN and the infinities have fixed spellings.
 */
#include "core/text/german_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace lodrin {
namespace {

TEST(FormatGermanNumber, GroupsThousandsAndRoundsTheShortestDecimalHalfUp) {
  struct Row {
    double value;
    int minDecimals, maxDecimals;
    const char* expected;
  };
  for (const Row& row : std::vector<Row>{
           {1.005, 2, 2, "1,01"},  // shortest form 1.005 rounds up although the double is below it
           {1234.5, 2, 2, "1.234,50"},
           {-1234.5, 2, 2, "-1.234,50"},
           {0, 2, 2, "0,00"},
           {999.995, 2, 2, "1.000,00"},  // carry into a new group
           {1e6, 0, 0, "1.000.000"},
           {0.125, 2, 2, "0,13"},
           {-0.125, 2, 2, "-0,13"},
           {12.5, 0, 0, "13"},
           {-12.5, 0, 0, "-13"},
           {1.01, 0, 2, "1,01"},
           {1.1, 0, 2, "1,1"},  // trailing zeros beyond the minimum are dropped
           {2, 0, 2, "2"},
           {32.5, 1, 1, "32,5"},
           {1.265, 3, 3, "1,265"},
           {0.1 + 0.2, 2, 2, "0,30"},
           {123456789.125, 2, 2, "123.456.789,13"},
           {5e-7, 2, 2, "0,00"},
           {1e21, 0, 0, "1.000.000.000.000.000.000.000"},
           {0.0001, 0, 4, "0,0001"},
           {-0.001, 2, 2, "0,00"},  // no "-0,00"
       }) {
    // minDecimals and maxDecimals bound the fraction: with 0 and 2, the value 1.1 keeps one digit
    // and 2 keeps none.
    EXPECT_EQ(formatGermanNumber(row.value, row.minDecimals, row.maxDecimals), row.expected) << row.value;
  }
}

TEST(FormatGermanNumber, NonFiniteValues) {
  EXPECT_EQ(formatGermanNumber(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
  EXPECT_EQ(formatGermanNumber(std::numeric_limits<double>::infinity(), 2), "∞");
  EXPECT_EQ(formatGermanNumber(-std::numeric_limits<double>::infinity(), 2), "-∞");
}

}  // namespace
}  // namespace lodrin
