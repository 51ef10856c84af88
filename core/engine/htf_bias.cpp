/*
 * Turns a higher timeframe's direction into a per-bar signal on the base bars without look-ahead.
 * htfBias resamples the bars to the higher timeframe, scores each higher bar with higherBias under
 * one of three readings, then walks both series with one forward pointer so each base bar gets the
 * bias of the last higher bar fully closed by its open time. Short inputs, or a higher timeframe
 * not longer than the base, give all zeros. htfWarmup passes straight through to htfBarsNeeded.
 */
#include "core/engine/htf_bias.h"

#include <algorithm>

#include "core/data/series.h"
#include "core/data/timeframe.h"
#include "core/indicators/heikin_ashi.h"
#include "core/indicators/market_structure.h"
#include "core/indicators/moving_average.h"

namespace lodrin {
namespace {

// Below either count the output stays all zeros.
constexpr std::size_t kMinBars = 8;
constexpr std::size_t kMinHigherBars = 5;

// Bias of every higher bar, by the chosen reading.
std::vector<std::int8_t> higherBias(const Series& higher, const std::string& mode, double emaLength) {
  const std::size_t n = higher.size();
  std::vector<double> open(n), high(n), low(n), close(n);
  for (std::size_t i = 0; i < n; ++i) {
    open[i] = higher[i].o;
    high[i] = higher[i].h;
    low[i] = higher[i].l;
    close[i] = higher[i].c;
  }
  std::vector<std::int8_t> bias(n, 0);
  // A doji (close equal to open) counts as bullish.
  if (mode == "ha") {
    const auto ha = heikinAshi(open, high, low, close);
    for (std::size_t i = 0; i < n; ++i) bias[i] = ha.c[i] >= ha.o[i] ? 1 : -1;
  } else if (mode == "structure") {
    const auto ms = marketStructure(open, high, low, close, {}, {}, 3);
    // The state keeps the direction of the last break; before any break the first non-doji candle
    // sets it, after that candle colour is ignored; a doji before any direction leaves 0.
    std::int8_t state = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (ms.bos[i] > 0 || ms.choch[i] > 0) state = 1;
      else if (ms.bos[i] < 0 || ms.choch[i] < 0) state = -1;
      else if (state == 0 && close[i] > open[i]) state = 1;
      else if (state == 0 && close[i] < open[i]) state = -1;
      bias[i] = state;
    }
  } else {
    // The length is floored at 5: emaLength 2 gives 5, and a NaN length also gives 5 since it
    // never compares greater.
    const auto e = ema(close, std::max(5.0, emaLength));
    for (std::size_t i = 0; i < n; ++i) bias[i] = close[i] >= e[i] ? 1 : -1;
  }
  return bias;
}

}  // namespace

std::vector<std::int8_t> htfBias(std::span<const Bar> bars, const std::string& timeframe,
                                 const std::string& higherTimeframe, const std::string& mode,
                                 double emaLength) {
  std::vector<std::int8_t> out(bars.size(), 0);
  // An unknown id reads as one minute; an unknown higher id as the timeframe itself.
  const auto base = timeframeSeconds(timeframe).value_or(60);
  const auto higherSeconds = timeframeSeconds(higherTimeframe).value_or(base);
  // A higher timeframe equal to or shorter than the base gives no bias.
  if (higherSeconds <= base || bars.size() < kMinBars) return out;

  const Series higher = resampleBars(bars, higherSeconds);
  if (higher.size() < kMinHigherBars) return out;
  const auto bias = higherBias(higher, mode, emaLength);

  // A higher bar is used only once it is complete: open time + its seconds ≤ the bar's open time.
  std::size_t next = 0;
  std::int8_t current = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    while (next < higher.size() && higher[next].t + higherSeconds <= bars[i].t) current = bias[next++];
    out[i] = current;
  }
  return out;
}

long long htfWarmup(const std::string& timeframe, const std::string& higherTimeframe, double emaLength) {
  return htfBarsNeeded(timeframe, higherTimeframe, emaLength);
}

}  // namespace lodrin
