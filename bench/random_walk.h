#pragma once
// Deterministic candles for the indicator benchmarks: a random walk with wicks and volume.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace lodrin::bench {

struct WalkShape {
  std::uint64_t seed;
  double start;          // first open
  double stepSd;         // standard deviation of the close-to-close step
  double wickMax;        // wicks drawn uniformly from 0 … wickMax
  double volumeMin, volumeMax;
  std::int64_t firstTime = 0;
  std::int64_t spacing = 0;  // seconds between open times
};

struct WalkBars {
  std::vector<std::int64_t> t;
  std::vector<double> o, h, l, c, v;
};

inline WalkBars randomWalk(std::size_t n, const WalkShape& s) {
  WalkBars k;
  std::mt19937_64 rng(s.seed);
  std::normal_distribution<double> step(0.0, s.stepSd);
  std::uniform_real_distribution<double> wick(0.0, s.wickMax), volume(s.volumeMin, s.volumeMax);
  double prev = s.start;
  for (std::size_t i = 0; i < n; ++i) {
    const double close = prev + step(rng);
    k.t.push_back(s.firstTime + static_cast<std::int64_t>(i) * s.spacing);
    k.o.push_back(prev);
    k.h.push_back(std::max(prev, close) + wick(rng));
    k.l.push_back(std::min(prev, close) - wick(rng));
    k.c.push_back(close);
    k.v.push_back(volume(rng));
    prev = close;
  }
  return k;
}

// Reports CPU time per bar as the counter "per_bar".
inline void reportPerBar(benchmark::State& state, std::size_t bars) {
  state.counters["per_bar"] = benchmark::Counter(
      static_cast<double>(bars), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace lodrin::bench
