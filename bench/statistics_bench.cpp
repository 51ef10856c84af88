/*
 * Times monteCarlo over synthetic trade lists, and summarizeRun together with buyAndHold over a
 * long synthetic bar series. Both builders seed Mulberry32 with fixed numbers, so every run
 * measures the same inputs, and syntheticRun reuses syntheticTrades for its trade list. Inputs are
 * built before the timed loop, so only the library calls are measured.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/engine/statistics.h"

namespace lodrin {
namespace {

// Deterministic pseudo-random trade results and a 5-minute equity walk, no I/O.
std::vector<Trade> syntheticTrades(std::size_t n) {
  Mulberry32 random(12345);
  std::vector<Trade> trades;
  trades.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Trade t;
    t.id = std::to_string(i);
    // Nonzero remainders give "long", so two of every three trades are long and ids 0, 3, 6 and so
    // on are short.
    t.side = i % 3 ? "long" : "short";
    t.entryTime = 1600000000 + static_cast<std::int64_t>(i) * 3600;
    t.exitTime = t.entryTime + 1800;
    t.pnl = (random.next() - 0.46) * 80;
    // The R multiple assumes a fixed risk of 40 per trade: a pnl of 20 gives 0.5.
    t.rMultiple = t.pnl / 40;
    trades.push_back(t);
  }
  return trades;
}

void BM_MonteCarlo(benchmark::State& state) {
  StrategyConfig cfg;
  cfg.capital = 10000;
  BacktestResult result;
  result.initial = cfg.capital;
  // range(1) is the trade count and range(0) the path count, so Args({2000, 500}) means 2000 paths
  // over 500 trades.
  result.trades = syntheticTrades(static_cast<std::size_t>(state.range(1)));
  result.final = cfg.capital;
  for (const auto& t : result.trades) result.final += t.pnl;
  for (auto _ : state) {
    auto mc = monteCarlo(cfg, result, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(mc);
  }
}
BENCHMARK(BM_MonteCarlo)->Args({2000, 500})->Args({4000, 500})->Args({2000, 50})->Unit(benchmark::kMillisecond);

struct Run {
  std::vector<Bar> bars;
  std::vector<double> equity;
  std::vector<double> buyhold;
  std::vector<Trade> trades;
};

Run syntheticRun(std::size_t nBars) {
  Run run;
  Mulberry32 random(99);
  run.bars.reserve(nBars);
  run.equity.reserve(nBars);
  double price = 30000;
  double equity = 10000;
  for (std::size_t i = 0; i < nBars; ++i) {
    price *= 1 + (random.next() - 0.5) * 0.004;
    equity += (random.next() - 0.49) * 5;
    Bar b;
    b.t = 1600000000 + static_cast<std::int64_t>(i) * 300;
    b.o = b.h = b.l = b.c = price;
    // With 300-second bars, every 96th bar lies 28,800 seconds (8 hours) after the last one, so
    // funding falls three times a day.
    b.f = i % 96 == 0 ? 0.0001 : 0;
    run.bars.push_back(b);
    run.equity.push_back(equity);
  }
  // The 330,000 bars of the registered case give 2,200 trades.
  run.trades = syntheticTrades(nBars / 150);
  return run;
}

void BM_SummarizeRun(benchmark::State& state) {
  const Run run = syntheticRun(static_cast<std::size_t>(state.range(0)));
  StrategyConfig cfg;
  for (auto _ : state) {
    // buyAndHold is called inside the loop, so its cost is part of each measured iteration.
    auto buyhold = buyAndHold(cfg, run.bars, 200);
    auto result = summarizeRun(cfg, run.bars, run.equity, buyhold, run.trades);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SummarizeRun)->Arg(330000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lodrin
