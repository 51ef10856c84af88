#pragma once
#include <span>
#include <vector>

namespace lodrin {

// MACD: `line` = fast − slow ema, `signal` = ema of the line, `hist` = line − signal.
struct Macd {
  std::vector<double> line, signal, hist;
};

// Stochastic: `k` in 0..100 (50 where the range is flat), `d` = sma(k, 3).
struct Stochastic {
  std::vector<double> k, d;
};

// WaveTrend: `wt1` = ema(ci, 21) of the channel index, `wt2` = sma(wt1, 4); both start at 0.
struct WaveTrend {
  std::vector<double> wt1, wt2;
};

// Relative strength index in 0..100 from rma-smoothed gains and losses (n used unchanged); 100
// wherever the average loss is not above 0, so bar 0 is always 100. A NaN change counts as flat.
std::vector<double> rsi(std::span<const double> close, double n);

// MACD with ema lengths max(2, fast), max(3, slow) and max(2, signal); all members start at 0.
Macd macd(std::span<const double> close, double fast, double slow, double signal);

// Commodity channel index of the typical price, scaled by 0.015 × the rolling population standard
// deviation (not the mean absolute deviation); 0 where that deviation is not above 0.
std::vector<double> cci(std::span<const double> high, std::span<const double> low,
                        std::span<const double> close, double length);

// Stochastic oscillator over `length` bars of highs and lows (see the record above).
Stochastic stochastic(std::span<const double> high, std::span<const double> low,
                      std::span<const double> close, double length);

// WaveTrend with the fixed lengths 10, 10, 21 and 4 (see the record above).
WaveTrend waveTrend(std::span<const double> high, std::span<const double> low,
                    std::span<const double> close);

}  // namespace lodrin
