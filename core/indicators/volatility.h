#pragma once
#include <span>
#include <vector>

namespace lodrin {

// Bollinger bands: `mid` = sma, `upper`/`lower` = mid ± k × stdev with k = multiplier if > 0, else 2.
struct Bollinger {
  std::vector<double> mid, upper, lower;
};

// High − low at bar 0, later the largest of high − low, |high − prev close|, |low − prev close|;
// NaN if any of them is NaN. Output as long as `close`.
std::vector<double> trueRange(std::span<const double> high, std::span<const double> low,
                              std::span<const double> close);

// Average true range: rma of the true range with length max(2, length); bar 0 is high − low.
std::vector<double> atr(std::span<const double> high, std::span<const double> low,
                        std::span<const double> close, double length);

// Rolling population standard deviation over max(2, round(length)) bars around the sma of that
// window, dividing by the bars actually present; bar 0 is 0. Costs one pass times the window.
std::vector<double> stdev(std::span<const double> values, double length);

// Bollinger bands over `length` bars (see the record above).
Bollinger bollinger(std::span<const double> values, double length, double multiplier);

}  // namespace lodrin
