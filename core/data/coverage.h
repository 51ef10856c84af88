#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/data/bar.h"

namespace lodrin {

// A run of missing bars inside a series.
struct Hole {
  std::int64_t firstMissing = 0;  // open time of the first missing bar
  std::int64_t lastMissing = 0;   // open time of the last missing bar
  std::int64_t bars = 0;          // missing bars
  friend bool operator==(const Hole&, const Hole&) = default;
};

// What a series covers on a grid of `step` seconds.
struct Coverage {
  std::int64_t step = 0;
  std::int64_t count = 0;
  std::int64_t first = 0;           // open time of the first bar (0 when empty)
  std::int64_t last = 0;            // open time of the last bar (0 when empty)
  std::int64_t expected = 0;        // bars a gapless series from first to last would have
  std::int64_t missing = 0;         // expected − count for an on-grid series
  std::int64_t offGrid = 0;         // bars whose open time is not a multiple of step
  std::int64_t fundingEntries = 0;  // bars with a non-zero funding rate
  std::int64_t zeroVolume = 0;      // bars with volume 0
  std::vector<Hole> holes;
};

// Holes are the gaps between neighbouring bars that exceed one step.
Coverage coverageOf(std::span<const Bar> bars, std::int64_t step);

}  // namespace lodrin
