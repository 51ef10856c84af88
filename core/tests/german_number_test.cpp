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
    EXPECT_EQ(formatGermanNumber(row.value, row.minDecimals, row.maxDecimals), row.expected) << row.value;
  }
}

TEST(FormatGermanNumber, NonFiniteValues) {
  EXPECT_EQ(formatGermanNumber(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
  EXPECT_EQ(formatGermanNumber(std::numeric_limits<double>::infinity(), 2), "∞");
  EXPECT_EQ(formatGermanNumber(-std::numeric_limits<double>::infinity(), 2), "-∞");
}

TEST(FormatFixed, RoundsTheExactBinaryValueHalfAwayFromZero) {
  struct Row {
    double value;
    int decimals;
    const char* expected;
  };
  for (const Row& row : std::vector<Row>{
           {0.25, 1, "0.3"},   // exact tie rounds up
           {1.005, 2, "1.00"},  // the double lies below 1.005
           {2.5, 0, "3"},
           {-2.5, 0, "-3"},
           {0.35, 1, "0.3"},
           {1.45, 1, "1.4"},
           {100, 1, "100.0"},
           {0.5, 0, "1"},
           {1.5, 0, "2"},
           {123.456, 2, "123.46"},
           {1e-10, 3, "0.000"},
           {-0.04, 1, "0.0"},  // no "-0.0"
           {-0.4, 0, "0"},
           {-16.37, 0, "-16"},
           {99.95, 1, "100.0"},  // 99.95 is stored above the tie
       }) {
    EXPECT_EQ(formatFixed(row.value, row.decimals), row.expected) << row.value;
  }
}

}  // namespace
}  // namespace lodrin
