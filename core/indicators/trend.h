#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lodrin {

// ADX with its directional indicators, all in 0..100.
struct AdxDmi {
  std::vector<double> adx, plusDi, minusDi;
};

// Supertrend: `line` is the lower band while `dir` is +1, the upper band while it is −1.
struct Supertrend {
  std::vector<double> line;
  std::vector<std::int8_t> dir;
};

// The lengths `emaEnsembleShare` uses when none are given.
inline constexpr std::array<double, 5> kEmaEnsembleLengths{400, 600, 800, 1000, 1200};

// Wilder's ADX, +DI and −DI with rma length n (used unchanged); DI is 0 where the smoothed true
// range is exactly 0 and DX is 0 where +DI + −DI is 0, so the ADX starts at 0.
AdxDmi adxDmi(std::span<const double> high, std::span<const double> low,
              std::span<const double> close, double n);

// The `adx` member of adxDmi alone.
std::vector<double> adx(std::span<const double> high, std::span<const double> low,
                        std::span<const double> close, double n);

// Supertrend on rma(true range, max(2, period)) with multiplier m (3 when not above 0); bar 0
// starts long. A band with no value yet (NaN bars) is taken afresh from the next basic band.
Supertrend supertrend(std::span<const double> high, std::span<const double> low,
                      std::span<const double> close, double period, double multiplier);

// Share in 0..1 of the lengths whose ema(close, max(2, length)) lies strictly below the close;
// all zeros for an empty list.
std::vector<double> emaEnsembleShare(std::span<const double> close,
                                     std::span<const double> lengths = kEmaEnsembleLengths);

}  // namespace lodrin
