#include "core/data/series.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace lodrin {

SeriesSpan barsSpan(std::span<const Bar> bars) {
  if (bars.empty()) return {};
  return {bars.front().t, bars.back().t};
}

namespace {

bool strictlyAscending(std::span<const Bar> bars) {
  for (std::size_t i = 1; i < bars.size(); ++i)
    if (bars[i].t <= bars[i - 1].t) return false;
  return true;
}

// Ascending, one bar per time, a later bar replacing an earlier one of the same time.
Series keyedByTime(std::span<const Bar> bars) {
  if (strictlyAscending(bars)) return Series(bars.begin(), bars.end());
  Series sorted(bars.begin(), bars.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const Bar& a, const Bar& b) { return a.t < b.t; });
  Series out;
  out.reserve(sorted.size());
  for (const Bar& b : sorted) {
    if (!out.empty() && out.back().t == b.t)
      out.back() = b;
    else
      out.push_back(b);
  }
  return out;
}

}  // namespace

MergeResult mergeBars(std::span<const Bar> base, std::span<const Bar> incoming) {
  if (incoming.empty()) return {Series(base.begin(), base.end()), 0};
  const Series held = keyedByTime(base);

  // Incoming bars grouped by time, each group in its original order: applying a group in order
  // to the held bar gives the same result as applying all incoming bars one by one to a map.
  std::vector<std::size_t> order(incoming.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return incoming[a].t < incoming[b].t; });

  MergeResult out;
  out.bars.reserve(held.size() + incoming.size());
  std::size_t h = 0;
  std::size_t k = 0;
  while (h < held.size() || k < order.size()) {
    if (k == order.size() || (h < held.size() && held[h].t < incoming[order[k]].t)) {
      out.bars.push_back(held[h++]);
      continue;
    }
    const std::int64_t t = incoming[order[k]].t;
    bool present = false;
    Bar cur{};
    if (h < held.size() && held[h].t == t) {
      cur = held[h++];
      present = true;
    }
    for (; k < order.size() && incoming[order[k]].t == t; ++k) {
      const Bar& in = incoming[order[k]];
      if (!present) {
        ++out.added;
        cur = in;
        present = true;
      } else if (!hasFunding(in.f) && hasFunding(cur.f)) {
        const double f = cur.f;
        cur = in;
        cur.f = f;
      } else {
        cur = in;
      }
    }
    out.bars.push_back(cur);
  }
  return out;
}

namespace {

// Floor to a multiple of `seconds`, so buckets stay epoch-aligned before 1970 too. A time so close
// to the smallest integer that its bucket does not exist stays in the lowest one there is.
std::int64_t bucketOf(std::int64_t t, std::int64_t seconds) {
  std::int64_t below = t % seconds;
  if (below < 0) below += seconds;
  std::int64_t bucket = 0;
  return __builtin_sub_overflow(t, below, &bucket) ? std::numeric_limits<std::int64_t>::min() : bucket;
}

// b − a, saturated instead of overflowing for times at the ends of the integer range.
std::int64_t spacing(std::int64_t a, std::int64_t b) {
  std::int64_t d = 0;
  if (!__builtin_sub_overflow(b, a, &d)) return d;
  return b > a ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

namespace {
bool resampleKeeps(std::span<const Bar> bars, std::int64_t seconds) {
  return bars.size() < 2 || seconds <= 0 || seconds <= spacing(bars[0].t, bars[1].t);
}
}  // namespace

Series resampleBars(Series&& bars, std::int64_t seconds) {
  if (resampleKeeps(bars, seconds)) return std::move(bars);
  return resampleBars(std::span<const Bar>(bars), seconds);
}

Series resampleBars(std::span<const Bar> bars, std::int64_t seconds) {
  if (resampleKeeps(bars, seconds)) return Series(bars.begin(), bars.end());
  Series out;
  out.reserve(bars.size() / static_cast<std::size_t>(seconds / std::max<std::int64_t>(spacing(bars[0].t, bars[1].t), 1)) + 2);
  bool open = false;
  Bar cur{};
  for (const Bar& b : bars) {
    const std::int64_t bucket = bucketOf(b.t, seconds);
    if (!open || bucket != cur.t) {
      if (open) out.push_back(cur);
      cur = b;
      cur.t = bucket;
      open = true;
      continue;
    }
    cur.h = std::max(cur.h, b.h);
    cur.l = std::min(cur.l, b.l);
    cur.c = b.c;
    cur.v = cur.v + b.v;
    if (hasFunding(b.f)) cur.f = b.f;
  }
  if (open) out.push_back(cur);
  return out;
}

}  // namespace lodrin
