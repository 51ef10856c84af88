#pragma once
#include <span>
#include <vector>

namespace lodrin {

// On-balance volume: 0 at bar 0, then ± the bar's volume when the close rises or falls; a NaN or
// missing volume counts as 0. Output as long as `close`.
std::vector<double> obv(std::span<const double> close, std::span<const double> volume);

}  // namespace lodrin
