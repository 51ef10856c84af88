#pragma once
#include <span>
#include <vector>

namespace lodrin {

// Highest value of the last max(1, round(length)) bars including the current one (partial window
// at the start). NaN inputs are ignored; a window of only NaN gives -infinity.
std::vector<double> highest(std::span<const double> values, double length);

// Lowest value of the last max(1, round(length)) bars, mirror image of `highest`; a window of
// only NaN gives +infinity.
std::vector<double> lowest(std::span<const double> values, double length);

}  // namespace lodrin
