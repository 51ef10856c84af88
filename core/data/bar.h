#pragma once
#include <cstdint>
#include <vector>

namespace lodrin {

// One candle. `t` is the open time in whole Unix seconds (UTC); `f` is the funding rate
// (a fraction) that falls on this candle, 0 when none does.
struct Bar {
  std::int64_t t = 0;
  double o = 0, h = 0, l = 0, c = 0, v = 0, f = 0;
  friend bool operator==(const Bar&, const Bar&) = default;
};

// A series: ascending open times, no two bars with the same time.
using Series = std::vector<Bar>;

}  // namespace lodrin
