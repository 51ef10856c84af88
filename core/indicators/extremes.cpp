#include "core/indicators/extremes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/indicators/window_length.h"

namespace lodrin {
namespace {

// Sliding-window extreme with a monotonic queue of indices, O(1) amortised per bar whatever the
// window. The queue keeps the earliest of equal values in front, so the result is the very value
// a scan of the window from oldest to newest with a strict comparison would pick.
template <class Better>
std::vector<double> slidingExtreme(std::span<const double> values, double length, double empty,
                                   Better better) {
  const std::size_t n = values.size();
  std::vector<double> out(n);
  if (n == 0) return out;
  const std::size_t w = windowLength(length, 1);
  const std::size_t cap = std::min(w, n);
  std::vector<std::size_t> queue(cap);  // ring buffer: front at head, `size` entries
  std::size_t head = 0, size = 0;
  auto slot = [&](std::size_t k) { return head + k < cap ? head + k : head + k - cap; };
  for (std::size_t i = 0; i < n; ++i) {
    if (size > 0 && queue[head] + w <= i) {  // front left the window
      head = head + 1 < cap ? head + 1 : 0;
      --size;
    }
    const double x = values[i];
    if (!std::isnan(x)) {
      while (size > 0 && better(x, values[queue[slot(size - 1)]])) --size;
      queue[slot(size)] = i;
      ++size;
    }
    out[i] = size > 0 ? values[queue[head]] : empty;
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
