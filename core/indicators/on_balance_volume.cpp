#include "core/indicators/on_balance_volume.h"

#include <cmath>

#include "core/indicators/detail/recurrences.h"

namespace lodrin {

std::vector<double> obv(std::span<const double> close, std::span<const double> volume) {
  std::vector<double> out(close.size());
  double total = 0.0;
  for (std::size_t i = 1; i < close.size(); ++i) {
    const double v = i < volume.size() && !std::isnan(volume[i]) ? volume[i] : 0.0;
    // One addition without a branch on the price direction: adding -v is subtracting v, and
    // adding +0 leaves the total (which is never -0) unchanged.
    using price_detail::pick;
    total += pick(close[i] > close[i - 1], v, pick(close[i] < close[i - 1], -v, 0.0));
    out[i] = total;
  }
  return out;
}

}  // namespace lodrin
