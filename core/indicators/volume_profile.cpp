#include "core/indicators/volume_profile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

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
  double width = 0;  // of one bin, (hi - lo) / 48, kept with the range
  double total = 0;
  std::array<double, kBins> bins{};

  // Widens the range by one bar; true when lo or hi moved.
  bool widen(double low, double high) {
    bool moved = false;
    if (low < lo) lo = low, moved = true;
    if (high > hi) hi = high, moved = true;
    if (moved) width = (hi - lo) / kBins;
    return moved;
  }
  bool hasRange() const { return hi > lo; }

  // Bin of a typical price under the current range: floor((tp - lo) / width) clamped to 0..47,
  // or -1 when that is not a number (a bar without a typical price has no place in a price
  // profile). Truncation equals floor on the values that are not clamped.
  int binOf(double tp) const {
    const double y = (tp - lo) / width;
    if (std::isnan(y)) return -1;
    return y >= kBins - 1 ? kBins - 1 : y > 0 ? static_cast<int>(y) : 0;
  }

  // Adds one bar's volume to bin b (-1: the bar is left out of the bins and the total alike).
  // `grows` stays true while every volume added is a finite number >= 0.
  void add(int b, double vol) {
    if (b < 0) return;
    total += vol;
    bins[b] += vol;
    grows = grows && vol >= 0 && vol <= kMaxVolume;
  }

  // Recomputes bins and total from bars first..last with the current range.
  void rebin(const ProfileInput& in, std::size_t first, std::size_t last) {
    total = 0;
    bins.fill(0);
    grows = true;
    for (std::size_t k = first; k <= last; ++k) add(binOf(in.typical(k)), volumeOrZero(in.v[k]));
  }

  static constexpr double kMaxVolume = std::numeric_limits<double>::max();
  bool grows = true;

  ProfileLevels levels(double share) const;
};

double clampShare(double share) {
  if (std::isnan(share)) return 0.7;
  return std::clamp(share, 0.5, 0.9);
}

// The first bin holding the most volume (a bin that is not a number never takes it).
int pointOfControl(const std::array<double, kBins>& bins) {
  // The largest value on four independent chains, then the first bin that holds it: the same bin
  // as one comparison chain over all bins, in a quarter of its latency. With a NaN bin the chain
  // itself decides (it treats a NaN in front differently).
  constexpr int kChains = 4;
  static_assert(kBins % kChains == 0);
  std::array<double, kChains> top;
  bool nan = false;
  for (int j = 0; j < kChains; ++j) top[j] = bins[j];
  for (int b = 0; b < kBins; b += kChains)
    for (int j = 0; j < kChains; ++j) {
      const double v = bins[b + j];
      nan |= v != v;
      top[j] = v > top[j] ? v : top[j];
    }
  int poc = 0;
  if (nan) {
    for (int b = 1; b < kBins; ++b)
      if (bins[b] > bins[poc]) poc = b;
    return poc;
  }
  const double most = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
  while (bins[poc] != most) ++poc;
  return poc;
}

// One step of the value-area walk from the bins lower..upper: widen toward the larger neighbour;
// at an edge only the other side can grow. The side is chosen by position, not by a sentinel
// volume, so no bin content (negative, NaN) can push an edge past the ends. Written without a
// branch on the volumes: which side is larger is a coin toss on market data.
struct AreaStep {
  int lower, upper;
  double area;
  bool canGrow() const { return lower > 0 || upper < kBins - 1; }
  void grow(const std::array<double, kBins>& bins) {
    const bool canLower = lower > 0;
    const bool canRaise = upper < kBins - 1;
    const double below = bins[canLower ? lower - 1 : 0];
    const double above = bins[canRaise ? upper + 1 : kBins - 1];
    const bool down = canLower && (!canRaise || below >= above);
    lower -= down;
    upper += !down;
    area += down ? below : above;
  }
};

ProfileLevels edges(const Profile& p, int poc, int lower, int upper) {
  return {p.lo + (poc + 0.5) * p.width, p.lo + (upper + 1) * p.width, p.lo + lower * p.width};
}

ProfileLevels Profile::levels(double share) const {
  const int poc = pointOfControl(bins);
  const double target = total * share;
  AreaStep at{poc, poc, bins[poc]};
  while (at.area < target && at.canGrow()) at.grow(bins);
  return edges(*this, poc, at.lower, at.upper);
}

using BinSet = std::uint64_t;  // bit b: bin b
BinSet binBit(int b) { return b < 0 ? 0 : BinSet{1} << b; }

// The value-area walk of a session profile, kept step by step. When bars change only some bins,
// the walk resumes at the first step that looked at one of them: the steps before it compared and
// summed other bins against a target that cannot have shrunk (volumes >= 0, and the total only
// gains the new bar), so they come out the same, as long as the point of control stays. The
// doubles are those of Profile::levels.
class SessionWalk {
 public:
  // Walks the whole profile (after a rebin, or while some volume is not a finite number >= 0).
  ProfileLevels full(const Profile& p, double share) { return restart(p, pointOfControl(p.bins), share); }

  // The profile after only bin b grew (b = -1: the bar was left out, so nothing changed).
  ProfileLevels grown(const Profile& p, int b, double share) {
    if (b < 0) return walk(p, share);
    const double v = p.bins[b], top = p.bins[poc_];
    if (b != poc_ && (v > top || (v == top && b < poc_))) return restart(p, b, share);
    // The walk never compares the point of control's own bin, so it takes the same bins again;
    // only the area sums start higher.
    if (b == poc_) return resum(p, 0, v, share);
    return regrow(p, b, share);
  }

  // The profile after the bins in `changed` took other sums (any direction).
  ProfileLevels changed(const Profile& p, BinSet changed, double share) {
    const int poc = pointOfControl(p.bins);
    if (poc != poc_) return restart(p, poc, share);
    return resume(p, changed, share);
  }

 private:
  ProfileLevels restart(const Profile& p, int poc, double share) {
    poc_ = poc;
    count_ = 1;
    steps_[0] = {poc, poc, p.bins[poc]};
    reachedLower_[poc] = reachedUpper_[poc] = 0;
    return walk(p, share);
  }

  ProfileLevels resume(const Profile& p, BinSet changed, double share) {
    if (changed & binBit(poc_)) return restart(p, poc_, share);
    std::size_t keep = count_ - 1;
    for (BinSet rest = changed; rest != 0 && keep > 0; rest &= rest - 1)
      keep = std::min(keep, firstLookAt(std::countr_zero(rest)));
    count_ = keep + 1;
    return walk(p, share);
  }

  // The walk after bin b (not the point of control) grew. Along the kept steps b keeps losing
  // every comparison it lost, until one it now wins (the walk is redone from there) or until the
  // step that took it: from there the walk takes the same bins as before, since b, inside the
  // area, is compared no more; only the area sums are redone along those bins.
  ProfileLevels regrow(const Profile& p, int b, double share) {
    const std::size_t last = count_ - 1;
    const double v = p.bins[b];
    std::size_t k = firstLookAt(b);
    for (; k < last; ++k) {
      const AreaStep& now = steps_[k];
      const bool tookBelow = steps_[k + 1].lower < now.lower;
      const bool wins = b < poc_ ? (tookBelow || v >= p.bins[now.upper + 1]) : (!tookBelow || !(p.bins[now.lower - 1] >= v));
      if (!wins) continue;
      if (b < poc_ ? !tookBelow : tookBelow) {  // won a comparison it lost before
        count_ = k + 1;
        return walk(p, share);
      }
      break;  // the step that took b
    }
    if (k == last) return walk(p, share);
    return resum(p, k + 1, steps_[k].area + v, share);
  }

  // Kept step k now has `area`; the sums of the kept steps after it are redone along the same
  // bins up to the first that reaches the target, and the walk goes on from there if none does.
  ProfileLevels resum(const Profile& p, std::size_t k, double area, double share) {
    const std::size_t last = count_ - 1;
    const double target = p.total * share;
    steps_[k].area = area;
    for (; k < last && area < target; ++k) {
      const AreaStep& next = steps_[k + 1];
      area += p.bins[next.lower < steps_[k].lower ? next.lower : next.upper];
      steps_[k + 1].area = area;
    }
    count_ = k + 1;
    return walk(p, share);
  }

  // Index of the first kept step whose next growth compares bin b, or the last step.
  std::size_t firstLookAt(int b) const {
    const std::size_t last = count_ - 1;
    if (b < poc_) return steps_[last].lower > b + 1 ? last : reachedLower_[b + 1];
    return steps_[last].upper < b - 1 ? last : reachedUpper_[b - 1];
  }

  ProfileLevels walk(const Profile& p, double share) {
    const double target = p.total * share;
    AreaStep at = steps_[count_ - 1];
    while (at.area < target && at.canGrow()) {
      const int lower = at.lower;
      at.grow(p.bins);
      // Which edge moved is a coin toss: the other edge's entry goes to the spare slot.
      const bool down = at.lower != lower;
      reachedLower_[down ? at.lower : kBins] = count_;
      reachedUpper_[down ? kBins : at.upper] = count_;
      steps_[count_++] = at;
    }
    return edges(p, poc_, at.lower, at.upper);
  }

  int poc_ = 0;
  std::array<AreaStep, kBins> steps_{};  // the states after 0, 1, 2 ... growths (at most 47)
  std::size_t count_ = 0;
  // First kept step at which the lower (upper) edge stood at bin b; a kept step never changes
  // its edges, and steps dropped from the end are written again when the walk gets there anew.
  // The last slot takes the edge that did not move.
  std::array<std::size_t, kBins + 1> reachedLower_{}, reachedUpper_{};
};

// Bins of the typical prices tp[0..count) under the range lo + width * 48, as Profile::binOf gives
// them (the same division of the same doubles). Written without branches so the division runs on
// several prices at once.
void binsOf(const double* __restrict tp, std::size_t count, double lo, double width,
            std::int8_t* __restrict out) {
  for (std::size_t k = 0; k < count; ++k) {
    const double y = (tp[k] - lo) / width;
    const double clamped = y >= kBins - 1 ? kBins - 1 : y > 0 ? y : 0.0;
    const int b = static_cast<int>(clamped);
    out[k] = static_cast<std::int8_t>(y != y ? -1 : b);
  }
}

// The bins of a session's bars first..last after its range moved: each bar's bin is recomputed
// (`bin` holds them) and every bin is summed again over its bars in bar order, which is the sum a
// rebin gives (a bin that kept its bars comes out as it was). Returns the bins whose sums changed;
// nullopt when a bar's place in the profile came or went (then the caller rebins). `fresh` is
// scratch of at least last - first + 1 values.
std::optional<BinSet> moveBins(Profile& p, const ProfileInput& in, std::size_t first, std::size_t last,
                               std::vector<std::int8_t>& bin, std::vector<std::int8_t>& fresh) {
  const std::size_t count = last - first + 1;
  binsOf(in.tp.data() + first, count, p.lo, p.width, fresh.data());
  std::array<double, kBins + 1> sums{};  // the last: bars without a place
  bool placeMoved = false;
  const std::int8_t* now = fresh.data();
  std::int8_t* before = bin.data() + first;
  for (std::size_t k = 0; k < count; ++k) {
    const int b = now[k];
    placeMoved |= (b < 0) != (before[k] < 0);
    before[k] = static_cast<std::int8_t>(b);
    sums[b < 0 ? kBins : b] += volumeOrZero(in.v[first + k]);
  }
  if (placeMoved) return std::nullopt;
  BinSet changed = 0;
  for (int b = 0; b < kBins; ++b) {
    changed |= BinSet{!(sums[b] == p.bins[b])} << b;
    p.bins[b] = sums[b];
  }
  return changed;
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
// to one bin (the same sums in the same order as a rebuild); a new high or low re-sums the bins
// whose bars it moved.
void sessionSeries(const ProfileInput& in, const Column<std::int64_t>& t, double share,
                   ProfileSeries& out) {
  Profile p;
  SessionWalk walk;
  std::vector<std::int8_t> bin(in.n);  // each bar's bin under its day's current range
  std::vector<std::int8_t> fresh;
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
    std::optional<BinSet> changed = BinSet{0};
    if (binned && moved && i > start) {
      if (fresh.size() < i - start) fresh.resize(std::max<std::size_t>(i - start, 2 * fresh.size()));
      changed = moveBins(p, in, start, i - 1, bin, fresh);
    }
    if (!binned || !changed) {
      p.total = 0;
      p.bins.fill(0);
      p.grows = true;
      for (std::size_t k = start; k <= i; ++k) {
        bin[k] = static_cast<std::int8_t>(p.binOf(in.tp[k]));
        p.add(bin[k], volumeOrZero(in.v[k]));
      }
      binned = true;
      store(out, i, walk.full(p, share));
      continue;
    }
    bin[i] = static_cast<std::int8_t>(p.binOf(in.tp[i]));
    p.add(bin[i], volumeOrZero(in.v[i]));
    if (!p.grows) store(out, i, walk.full(p, share));
    else if (*changed == 0) store(out, i, walk.grown(p, bin[i], share));
    else store(out, i, walk.changed(p, *changed | binBit(bin[i]), share));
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
