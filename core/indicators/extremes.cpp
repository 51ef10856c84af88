#include "core/indicators/extremes.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "core/indicators/window_length.h"

namespace lodrin {
namespace {

// Sliding-window extreme by the van Herk / Gil-Werman method: the series is cut into blocks of
// w bars. Within a block a forward run keeps the extreme from the block's start; a backward run
// over the previous block keeps the extreme up to that block's end. The window ending at bar i
// is the better of the two, so each bar costs the same whatever the window length, without
// data-dependent branches. Only the previous block's backward run is stored (w values).
//
// `better(a, b)` is a strict comparison that is false for a NaN `a`, so NaN never wins. Ties keep
// the earliest bar, as a scan of the window from oldest to newest would: the results are the
// very doubles of that scan (signed zeros included).
template <class Better>
std::vector<double> slidingExtreme(std::span<const double> values, double length, double empty,
                                   Better better) {
  const std::size_t n = values.size();
  std::vector<double> out(n);
  if (n == 0) return out;
  const std::size_t w = windowLength(length, 1);
  // Forward run of the first block; with w >= n every window starts at bar 0 and this is all.
  const std::size_t firstEnd = w < n ? w : n;
  double run = empty;
  for (std::size_t i = 0; i < firstEnd; ++i) {
    run = better(values[i], run) ? values[i] : run;
    out[i] = run;
  }
  if (firstEnd == n) return out;
  std::vector<double> back(w);  // back[k]: extreme of previous block from its bar k to its end
  for (std::size_t start = w; start < n; start += w) {
    run = empty;
    for (std::size_t k = w; k-- > 1;) {  // back[0] would be the whole block, never needed
      const double x = values[start - w + k];
      run = std::isnan(x) || better(run, x) ? run : x;  // an equal earlier bar takes over
      back[k] = run;
    }
    const std::size_t end = n - start > w ? start + w : n;
    run = empty;
    for (std::size_t i = start; i < end; ++i) {
      run = better(values[i], run) ? values[i] : run;
      const std::size_t k = i + 1 - start;  // the window starts at bar k of the previous block
      out[i] = k < w && !better(run, back[k]) ? back[k] : run;
    }
  }
  return out;
}

}  // namespace

std::vector<double> highest(std::span<const double> values, double length) {
  return slidingExtreme(values, length, -std::numeric_limits<double>::infinity(),
                        [](double a, double b) { return a > b; });
}

std::vector<double> lowest(std::span<const double> values, double length) {
  return slidingExtreme(values, length, std::numeric_limits<double>::infinity(),
                        [](double a, double b) { return a < b; });
}

}  // namespace lodrin
