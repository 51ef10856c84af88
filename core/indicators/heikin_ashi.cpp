#include "core/indicators/heikin_ashi.h"

#include "core/indicators/detail/recurrences.h"

namespace lodrin {

HeikinAshi heikinAshi(std::span<const double> open, std::span<const double> high,
                      std::span<const double> low, std::span<const double> close) {
  using namespace price_detail;
  const std::size_t n = close.size();
  std::vector<double> padO, padH, padL;
  open = alignTo(open, n, padO);
  high = alignTo(high, n, padH);
  low = alignTo(low, n, padL);
  HeikinAshi ha{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n),
                std::vector<double>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    const double c = (open[i] + high[i] + low[i] + close[i]) / 4.0;
    const double o = i == 0 ? (open[0] + close[0]) / 2.0 : (ha.o[i - 1] + ha.c[i - 1]) / 2.0;
    ha.o[i] = o;
    ha.c[i] = c;
    ha.h[i] = maxOrNaN(maxOrNaN(high[i], o), c);
    ha.l[i] = minOrNaN(minOrNaN(low[i], o), c);
  }
  return ha;
}

}  // namespace lodrin
