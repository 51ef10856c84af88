#pragma once
// The committed history as series, each read once per process: 4h as embedded in the engine, 1m
// and 5m from their files, 15m resampled from 5m. Shared by the tests and the benchmarks that run
// on real bars (LODRIN_SOURCE_DIR is defined by both targets).
#include <cstddef>
#include <string>

#include "core/data/bars_file.h"
#include "core/data/builtin_dataset.h"
#include "core/data/series.h"

namespace lodrin::testing {

inline const Series& committed4h() {
  static const Series bars = base4h();
  return bars;
}

inline const Series& committed1m() {
  static const Series bars = readBarsFile(std::string(LODRIN_SOURCE_DIR) + "/datasets/btcusdt-1m.bin.gz");
  return bars;
}

inline const Series& committed5m() {
  static const Series bars = readBarsFile(std::string(LODRIN_SOURCE_DIR) + "/datasets/btcusdt-5m.bin.gz");
  return bars;
}

inline const Series& committed15m() {
  static const Series bars = resampleBars(committed5m(), 900);
  return bars;
}

// The last n bars of a series (all of them when it is shorter).
inline Series lastBars(const Series& bars, std::size_t n) {
  return bars.size() > n ? Series(bars.end() - static_cast<std::ptrdiff_t>(n), bars.end()) : bars;
}

}  // namespace lodrin::testing
