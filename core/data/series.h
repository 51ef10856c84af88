#pragma once
#include <cstdint>
#include <span>

#include "core/data/bar.h"

namespace lodrin {

struct SeriesSpan {
  std::int64_t start = 0;  // open time of the first bar, 0 for an empty series
  std::int64_t end = 0;    // open time of the last bar, 0 for an empty series
  friend bool operator==(const SeriesSpan&, const SeriesSpan&) = default;
};

SeriesSpan barsSpan(std::span<const Bar> bars);

// True when a bar carries a funding rate (non-zero and a number).
inline bool hasFunding(double f) { return f != 0 && f == f; }

struct MergeResult {
  Series bars;
  std::int64_t added = 0;  // incoming bars whose open time was new
};

// Union by open time: incoming prices and volume win, but a known funding rate is never replaced
// by an incoming bar without one. An empty `incoming` returns `base` unchanged and 0.
MergeResult mergeBars(std::span<const Bar> base, std::span<const Bar> incoming);

// Aggregates into epoch-aligned buckets of `seconds` (days at 00:00 UTC, weeks on Thursday).
// Funding of a bucket is its last non-zero rate. Returns the input unchanged when it has fewer
// than two bars or `seconds` does not exceed the spacing of its first two bars.
Series resampleBars(std::span<const Bar> bars, std::int64_t seconds);
// The same for a series the caller gives up: returned as it is (no copy) when unchanged.
Series resampleBars(Series&& bars, std::int64_t seconds);

}  // namespace lodrin
