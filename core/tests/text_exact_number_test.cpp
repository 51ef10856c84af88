/*
 * Checks shortestDecimal against a table of values and expected texts, and checks that exactKey
 * matches across zero signs, NaN signs and equal results computed in different ways.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/text/exact_number.h"

namespace lodrin {
namespace {

TEST(ShortestDecimal, PlainShortestRoundTrip) {
  const std::vector<std::pair<double, std::string>> rows = {
      {0.75, "0.75"},      {1.5, "1.5"},   {200, "200"},          {0, "0"},
      {-0.0, "0"},         {-2.25, "-2.25"}, {0.1 + 0.2, "0.30000000000000004"},
      {0.00001, "0.00001"}, {1e21, "1000000000000000000000"}, {0.7 * 0.75, "0.5249999999999999"},
      {std::nan(""), "NaN"}, {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& [x, text] : rows) EXPECT_EQ(shortestDecimal(x), text) << text;
}

TEST(ExactKey, EqualExactlyForEqualDoubles) {
  EXPECT_EQ(exactKey(0.0), exactKey(-0.0));
  EXPECT_EQ(exactKey(std::nan("")), exactKey(-std::nan("")));
  // 0.1 + 0.2 lands one double above the one nearest 0.3, so their keys must differ.
  EXPECT_NE(exactKey(0.1 + 0.2), exactKey(0.3));
  EXPECT_EQ(exactKey(1.5), exactKey(3.0 / 2));
}

}  // namespace
}  // namespace lodrin
