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
  if (n == 0) return ha;
  double *haO = ha.o.data(), *haH = ha.h.data(), *haL = ha.l.data(), *haC = ha.c.data();
  // The previous HA open and close stay in registers: read back from the output arrays they
  // would put a store and a load into the open's chain from bar to bar.
  double prevO = 0.0, prevC = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = (open[i] + high[i] + low[i] + close[i]) / 4.0;
    const double o = i == 0 ? (open[0] + close[0]) / 2.0 : (prevO + prevC) / 2.0;
    prevO = o;
    prevC = c;
    haO[i] = o;
    haC[i] = c;
    haH[i] = maxOrNaN(maxOrNaN(high[i], o), c);
    haL[i] = minOrNaN(minOrNaN(low[i], o), c);
  }
  return ha;
}

}  // namespace lodrin
