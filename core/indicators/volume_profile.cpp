#include "core/indicators/volume_profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/indicators/column.h"
#include "core/indicators/volume.h"

namespace lodrin {
namespace {

using detail::Column;
using detail::volumeOrZero;

constexpr int kBins = 48;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The price columns of one call, each exactly as long as the close. Typical prices are computed
// once up front when a call bins each bar many times, else on demand (same doubles either way).
struct ProfileInput {
  ProfileInput(std::span<const double> high, std::span<const double> low,
               std::span<const double> close, std::span<const double> volume)
      : n(close.size()), h(high, n, NAN), l(low, n, NAN), c(close, n, NAN), v(volume, n, 0.0) {}
  void precomputeTypical() {
    tp.resize(n);
    for (std::size_t i = 0; i < n; ++i) tp[i] = (h[i] + l[i] + c[i]) / 3;
  }
  double typical(std::size_t i) const { return tp.empty() ? (h[i] + l[i] + c[i]) / 3 : tp[i]; }

  std::size_t n;
  Column<double> h, l, c, v;
  std::vector<double> tp;
};

// Running state of one profile: price range, bin volumes and total in bar order.
struct Profile {
  double lo = kInf;
  double hi = -kInf;
  double total = 0;
  std::array<double, kBins> bins{};

  // Widens the range by one bar; true when lo or hi moved.
  bool widen(double low, double high) {
    bool moved = false;
    if (low < lo) lo = low, moved = true;
    if (high > hi) hi = high, moved = true;
    return moved;
  }
  bool hasRange() const { return hi > lo; }

  // Adds one bar's volume to the bin of its typical price. A bar without a typical price has no
  // place in a price profile and is left out of the bins and the total alike.
  void add(double tp, double vol) {
    const double width = (hi - lo) / kBins;
    const double q = std::floor((tp - lo) / width);
    if (std::isnan(q)) return;
    const int b = q < 0 ? 0 : q > kBins - 1 ? kBins - 1 : static_cast<int>(q);
    total += vol;
    bins[b] += vol;
  }

  // Recomputes bins and total from bars first..last with the current range.
  void rebin(const ProfileInput& in, std::size_t first, std::size_t last) {
    total = 0;
    bins.fill(0);
    for (std::size_t k = first; k <= last; ++k) add(in.typical(k), volumeOrZero(in.v[k]));
  }

  ProfileLevels levels(double share) const;
};

double clampShare(double share) {
  if (std::isnan(share)) return 0.7;
  return std::clamp(share, 0.5, 0.9);
}

ProfileLevels Profile::levels(double share) const {
  const double width = (hi - lo) / kBins;
  int poc = 0;
  for (int b = 1; b < kBins; ++b)
    if (bins[b] > bins[poc]) poc = b;
  const double target = total * share;
  int lower = poc, upper = poc;
  double area = bins[poc];
  // Widen toward the larger neighbour; at an edge only the other side can grow. The side is chosen
  // by position, not by a sentinel volume, so no bin content (negative, NaN) can push an edge past
  // the ends.
  while (area < target && (lower > 0 || upper < kBins - 1)) {
    const bool canLower = lower > 0;
    const bool canRaise = upper < kBins - 1;
    const double below = canLower ? bins[lower - 1] : 0;
    const double above = canRaise ? bins[upper + 1] : 0;
    if (canLower && (!canRaise || below >= above)) {
      --lower;
      area += below;
    } else {
      ++upper;
      area += above;
    }
  }
  return {lo + (poc + 0.5) * width, lo + (upper + 1) * width, lo + lower * width};
}

// Levels of a range without extent: the last close, and the range's own price where it has one.
ProfileLevels flatLevels(const Profile& p, double lastClose) {
  return {lastClose, std::isfinite(p.hi) ? p.hi : NAN, std::isfinite(p.lo) ? p.lo : NAN};
}

ProfileLevels rangeLevels(const ProfileInput& in, std::size_t first, std::size_t last,
                          double share) {
  Profile p;
  for (std::size_t k = first; k <= last; ++k) p.widen(in.l[k], in.h[k]);
  if (!p.hasRange()) return flatLevels(p, in.c[last]);
  p.rebin(in, first, last);
  return p.levels(share);
}

// Bars kept by a lookback greater than 1: floor(lookback), at most the whole series.
std::size_t lookbackBars(double lookback, std::size_t n) {
  const double w = std::floor(lookback);
  return w >= static_cast<double>(n) ? n : static_cast<std::size_t>(w);
}

void store(ProfileSeries& out, std::size_t i, const ProfileLevels& lv) {
  out.poc[i] = lv.poc;
  out.vah[i] = lv.vah;
  out.val[i] = lv.val;
}

// Session profiles, built incrementally: while the day's range holds, a bar only adds its volume
// to one bin (the same sums in the same order as a rebuild); a new high or low rebins the day.
void sessionSeries(const ProfileInput& in, const Column<std::int64_t>& t, double share,
                   ProfileSeries& out) {
  Profile p;
  std::size_t start = 0;
  bool binned = false;
  std::int64_t day = 0;
  for (std::size_t i = 0; i < in.n; ++i) {
    const std::int64_t d = utcDay(t[i]);
    if (i == 0 || d != day) {
      p = Profile{};
      start = i;
      day = d;
      binned = false;
    }
    const bool moved = p.widen(in.l[i], in.h[i]);
    if (!p.hasRange()) {
      store(out, i, flatLevels(p, in.c[i]));
      continue;
    }
    if (moved || !binned) {
      p.rebin(in, start, i);
      binned = true;
    } else {
      p.add(in.typical(i), volumeOrZero(in.v[i]));
    }
    store(out, i, p.levels(share));
  }
}

}  // namespace

ProfileLevels volumeProfile(std::span<const double> high, std::span<const double> low,
                            std::span<const double> close, std::span<const double> volume,
                            std::int64_t first, std::int64_t last, double valueAreaShare) {
  const ProfileInput in(high, low, close, volume);
  const auto n = static_cast<std::int64_t>(in.n);
  if (n == 0) return {NAN, NAN, NAN};
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, n - 1);
  if (last < 0) return {NAN, NAN, NAN};
  if (first > last) return {in.c[static_cast<std::size_t>(last)], NAN, NAN};
  return rangeLevels(in, static_cast<std::size_t>(first), static_cast<std::size_t>(last),
                     clampShare(valueAreaShare));
}

ProfileSeries volumeProfileSeries(std::span<const std::int64_t> time, std::span<const double> high,
                                  std::span<const double> low, std::span<const double> close,
                                  std::span<const double> volume, double lookback,
                                  double valueAreaShare) {
  ProfileInput in(high, low, close, volume);
  in.precomputeTypical();
  const Column<std::int64_t> t(time, in.n, 0);
  ProfileSeries out{std::vector<double>(in.n), std::vector<double>(in.n),
                    std::vector<double>(in.n)};
  const double share = clampShare(valueAreaShare);
  if (!(lookback > 1)) {
    sessionSeries(in, t, share, out);
    return out;
  }
  const std::size_t w = lookbackBars(lookback, in.n);
  for (std::size_t i = 0; i < in.n; ++i)
    store(out, i, rangeLevels(in, i + 1 >= w ? i + 1 - w : 0, i, share));
  return out;
}

ProfileLevels volumeProfileAt(std::span<const std::int64_t> time, std::span<const double> high,
                              std::span<const double> low, std::span<const double> close,
                              std::span<const double> volume, std::int64_t index, double lookback,
                              double valueAreaShare) {
  const ProfileInput in(high, low, close, volume);
  if (in.n == 0) return {NAN, NAN, NAN};
  const Column<std::int64_t> t(time, in.n, 0);
  const auto last = static_cast<std::size_t>(
      std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(in.n) - 1));
  std::size_t first = last;
  if (lookback > 1) {
    const std::size_t w = lookbackBars(lookback, in.n);
    first = last + 1 >= w ? last + 1 - w : 0;
  } else {
    const std::int64_t day = utcDay(t[last]);
    while (first > 0 && utcDay(t[first - 1]) == day) --first;
  }
  const double share = valueAreaShare > 0 ? valueAreaShare : 0.7;
  return rangeLevels(in, first, last, clampShare(share));
}

}  // namespace lodrin
