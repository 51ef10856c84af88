// Speed of the data layer on the committed 5-minute series: decoding V5M1 from memory (after gunzip),
// resampling to 1 hour and cutting a window.
#include <benchmark/benchmark.h>

#include <string>

#include "core/data/bars_file.h"
#include "core/data/gzip.h"
#include "core/data/series.h"
#include "core/data/v5m1.h"
#include "core/data/window.h"

namespace {

using namespace lodrin;

// The file is read and gunzipped once, on the first call, and the bytes are held for the rest of
// the process, so the decode, resample and window cases never pay for disk or decompression inside
// a timed loop.
const std::vector<std::uint8_t>& fiveMinuteFile() {
  static const std::vector<std::uint8_t> bytes =
      gunzipBytes(readFileBytes(std::string(LODRIN_SOURCE_DIR) + "/datasets/btcusdt-5m.bin.gz"));
  return bytes;
}

// Decoded once from the same cached bytes and shared by the resample and window cases, so each of
// them times only its own step on identical input.
const Series& fiveMinuteBars() {
  static const Series bars = readV5M1(fiveMinuteFile());
  return bars;
}

void BM_DecodeV5M1(benchmark::State& state) {
  const auto& bytes = fiveMinuteFile();
  std::int64_t bars = 0;
  for (auto _ : state) {
    Series s = readV5M1(bytes);
    benchmark::DoNotOptimize(s.data());
    // Bars are summed over all iterations because a kIsRate counter divides its value by the total
    // elapsed time, which turns the sum into bars decoded per second.
    bars += static_cast<std::int64_t>(s.size());
  }
  state.counters["bars/s"] = benchmark::Counter(static_cast<double>(bars), benchmark::Counter::kIsRate);
  // Throughput is counted on the uncompressed bytes that readV5M1 actually walks.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeV5M1)->Unit(benchmark::kMillisecond);

void BM_Gunzip5m(benchmark::State& state) {
  // Read outside the loop, so only decompression is timed; the bytes processed below are the
  // compressed input, not the inflated output.
  const auto compressed = readFileBytes(std::string(LODRIN_SOURCE_DIR) + "/datasets/btcusdt-5m.bin.gz");
  for (auto _ : state) {
    auto raw = gunzipBytes(compressed);
    benchmark::DoNotOptimize(raw.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(compressed.size()));
}
BENCHMARK(BM_Gunzip5m)->Unit(benchmark::kMillisecond);

void BM_Resample5mTo1h(benchmark::State& state) {
  const Series& bars = fiveMinuteBars();
  for (auto _ : state) {
    Series h = resampleBars(bars, 3600);
    benchmark::DoNotOptimize(h.data());
  }
  // The rate is counted on input five-minute bars, not on output bars: 3600 seconds gathers twelve
  // five-minute bars into each hourly bar, so the output has about a twelfth as many.
  state.counters["bars/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(bars.size()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Resample5mTo1h)->Unit(benchmark::kMillisecond);

void BM_WindowBars5m(benchmark::State& state) {
  const Series& bars = fiveMinuteBars();
  StrategyConfig cfg;
  cfg.timeframe = "5m";
  // Argument 0 runs the "3m" window and argument 1 runs "custom". The from and to dates are set in
  // both cases, so the two differ only in sampleWindow.
  cfg.sampleWindow = state.range(0) == 0 ? "3m" : "custom";
  cfg.sampleFrom = "2024-01-01";
  cfg.sampleTo = "2024-12-31";
  for (auto _ : state) {
    WindowedBars w = windowBars(bars, cfg);
    benchmark::DoNotOptimize(w.bars.data());
  }
}
// ArgNames labels the single argument, so the report shows the cases as custom:0 and custom:1.
BENCHMARK(BM_WindowBars5m)->Arg(0)->Arg(1)->ArgNames({"custom"})->Unit(benchmark::kMicrosecond);

}  // namespace
