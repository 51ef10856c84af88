#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/data/bar.h"

namespace lodrin {

// The 4-hour series that is part of the application: descriptive keys and seven equal-length
// columns in ascending time.
struct Dataset {
  std::string symbol;
  std::string market;
  std::string interval;
  std::vector<std::int64_t> t;
  std::vector<double> o, h, l, c, v, f;
};

// The dataset compiled into the library (built once, never changed).
const Dataset& builtinDataset();

// One bar per index of the dataset's columns.
Series datasetBars(const Dataset& dataset);

// The built-in 4-hour series.
Series base4h();

// Open times of the last bars of the built-in 5-minute and 1-minute files (0 when unknown).
struct IntradayFileEnds {
  std::int64_t m5 = 0;
  std::int64_t m1 = 0;
};
IntradayFileEnds intradayFileEnds();

namespace detail {
struct BuiltinRow {
  std::int64_t t;
  double o, h, l, c, v, f;
};
// Rows generated at build time from datasets/btcusdt-4h.csv.
extern const BuiltinRow kBuiltin4hRows[];
extern const std::size_t kBuiltin4hRowCount;
// From datasets/series-ends.json, written by the dataset build.
extern const std::int64_t kIntraday5mFileEnd;
extern const std::int64_t kIntraday1mFileEnd;
}  // namespace detail

}  // namespace lodrin
