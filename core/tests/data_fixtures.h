#pragma once
#include <cstdint>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"

namespace lodrin::testing {

// Bars every `step` seconds from `start`; prices rise by 1 per bar so each bar is recognisable.
inline Series rampBars(std::int64_t start, std::int64_t step, int count) {
  Series out;
  for (int i = 0; i < count; ++i) {
    const double p = 100 + i;
    out.push_back(Bar{start + i * step, p, p + 2, p - 1, p + 1, 10.0 + i, 0});
  }
  return out;
}

// A record with every switch that adds a warm-up term turned off.
inline StrategyConfig switchesOff() {
  StrategyConfig c;
  c.useTrend = c.useEma = c.useAdx = c.useDonchian = c.useRsi = c.useMacd = c.useAtr = false;
  c.useHa = c.useVwap = c.useCvd = c.useVp = c.useFib = c.usePa = c.useHtfBias = false;
  return c;
}

}  // namespace lodrin::testing
