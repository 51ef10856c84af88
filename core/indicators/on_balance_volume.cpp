#include "core/indicators/on_balance_volume.h"

#include <cmath>

namespace lodrin {

std::vector<double> obv(std::span<const double> close, std::span<const double> volume) {
  std::vector<double> out(close.size());
  double total = 0.0;
  for (std::size_t i = 1; i < close.size(); ++i) {
    const double v = i < volume.size() && !std::isnan(volume[i]) ? volume[i] : 0.0;
    if (close[i] > close[i - 1]) total += v;
    else if (close[i] < close[i - 1]) total -= v;
    out[i] = total;
  }
  return out;
}

}  // namespace lodrin
