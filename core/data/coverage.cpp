/*
 * Scans the bars once to count off-grid times, funding entries and zero-volume bars, and records
 * each gap wider than step as a Hole; an empty span or a non-positive step sets only step and
 * count.
 */
#include "core/data/coverage.h"

#include "core/data/series.h"

namespace lodrin {

Coverage coverageOf(std::span<const Bar> bars, std::int64_t step) {
  Coverage c;
  c.step = step;
  c.count = static_cast<std::int64_t>(bars.size());
  if (bars.empty() || step <= 0) return c;
  c.first = bars.front().t;
  c.last = bars.back().t;
  c.expected = (c.last - c.first) / step + 1;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    if (b.t % step != 0) ++c.offGrid;
    if (hasFunding(b.f)) ++c.fundingEntries;
    if (b.v == 0) ++c.zeroVolume;
    if (i > 0) {
      const std::int64_t gap = b.t - bars[i - 1].t;
      if (gap > step) {
        const std::int64_t missing = (gap - 1) / step;  // whole bars that fit strictly between
        // Example with step 300: bars at 0 and 1200 give gap 1200 and missing 1199 / 300 = 3, so
        // the hole runs from 300 to 900.
        c.holes.push_back(Hole{bars[i - 1].t + step, bars[i - 1].t + missing * step, missing});
        c.missing += missing;
      }
    }
  }
  return c;
}

}  // namespace lodrin
