#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace lodrin {

struct StructureSignals {
  std::vector<std::int8_t> bos;    // break of structure: +1 bullish, -1 bearish
  std::vector<std::int8_t> choch;  // change of character: +1 bullish, -1 bearish
  std::vector<std::int8_t> fvgL;   // retest of the bullish fair-value gap
  std::vector<std::int8_t> fvgS;   // retest of the bearish fair-value gap
  std::vector<std::int8_t> brL;    // retest of the bullish breaker block
  std::vector<std::int8_t> brS;    // retest of the bearish breaker block
  std::vector<std::int8_t> divL;   // bullish RSI divergence, on the pivot's confirmation bar
  std::vector<std::int8_t> divS;   // bearish RSI divergence, on the pivot's confirmation bar
};

// Structure breaks, fair-value gaps, breaker retests and divergences with swing strength
// max(2, round(strength)). An empty `rsi` means none (no divergences); an empty `hist` lets the
// RSI stand in for the MACD histogram. Oscillator values beyond their array read as NaN.
// `pivots`: detail::pivotFlags of these bars at that strength when the caller has them, empty to
// compute them here.
StructureSignals marketStructure(std::span<const double> open, std::span<const double> high,
                                 std::span<const double> low, std::span<const double> close,
                                 std::span<const double> rsi = {},
                                 std::span<const double> hist = {}, double strength = 5,
                                 std::span<const std::uint8_t> pivots = {});

}  // namespace lodrin
