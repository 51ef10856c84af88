#include "core/indicators/pivots.h"

#include <algorithm>
#include <cmath>

namespace lodrin::detail {
namespace {

// Pivots are tested in blocks of kBlock bars; all loops run over constant lengths, the form the
// compiler turns into vector code. The outcome of each comparison on market data is a coin toss,
// so nothing in a block branches on prices.
constexpr std::size_t kBlock = 256;
constexpr std::size_t kMaxFast = 32;                  // widest s of the sliding-extreme path
constexpr std::size_t kSpan = kBlock + 2 * kMaxFast;  // a block and its neighbours
constexpr std::size_t kBuf = kSpan + kMaxFast;        // room for reads up to kMaxFast ahead

// Extremes that keep a NaN from either side, so a window holding a NaN compares false.
struct Max {
  static double pick(double a, double b) {
    const double m = a < b ? b : a;
    return b != b ? b : m;
  }
};
struct Min {
  static double pick(double a, double b) {
    const double m = b < a ? b : a;
    return b != b ? b : m;
  }
};

// out[t] = the extreme of in[t] and in[t + w] for every t < kSpan.
template <class Extreme>
void widen(const double* __restrict in, double* __restrict out, std::size_t w) {
  for (std::size_t t = 0; t < kSpan; ++t) out[t] = Extreme::pick(in[t], in[t + w]);
}

// ext[t] = the extreme of a[t .. t + s - 1] for every t < kSpan (1 <= s <= kMaxFast; a readable
// for kBuf values), by doubling the window: two overlapping windows of the largest power of two
// w <= s cover s bars.
template <class Extreme>
void slidingExtreme(const double* a, std::size_t s, double* ext) {
  double x[kBuf], y[kBuf];
  std::fill_n(x + kSpan, kBuf - kSpan, 0.0);  // read past kSpan, never for a reported t
  std::fill_n(y + kSpan, kBuf - kSpan, 0.0);
  std::size_t w = 1;
  const double* cur = a;
  while (2 * w <= s) {
    double* next = cur == x ? y : x;
    widen<Extreme>(cur, next, w);
    cur = next;
    w *= 2;
  }
  widen<Extreme>(cur, ext, s - w);
}

// Fast path: a swing high beats the highest of the s highs before it and at
// least equals the highest of the s after it (the lows mirror it). hb/lb point at bar p - s of
// a copy that is readable for kBuf values.
template <bool StrictBefore>
void extremeBlock(const double* hb, const double* lb, std::size_t s, std::uint8_t* flags) {
  double hi[kSpan], lo[kSpan];
  slidingExtreme<Max>(hb, s, hi);  // hi[t]: highest of bars p - s + t .. p + t - 1
  slidingExtreme<Min>(lb, s, lo);
  const double* h = hb + s;
  const double* l = lb + s;
  const double* hiAfter = hi + s + 1;
  const double* loAfter = lo + s + 1;
  double isHigh[kBlock], isLow[kBlock];
  for (std::size_t j = 0; j < kBlock; ++j)
    isHigh[j] = (StrictBefore ? h[j] > hi[j] : h[j] >= hi[j]) ? 1.0 : 0.0;
  for (std::size_t j = 0; j < kBlock; ++j) isHigh[j] = h[j] >= hiAfter[j] ? isHigh[j] : 0.0;
  for (std::size_t j = 0; j < kBlock; ++j)
    isLow[j] = (StrictBefore ? l[j] < lo[j] : l[j] <= lo[j]) ? 1.0 : 0.0;
  for (std::size_t j = 0; j < kBlock; ++j) isLow[j] = l[j] <= loAfter[j] ? isLow[j] : 0.0;
  for (std::size_t j = 0; j < kBlock; ++j)
    flags[j] = static_cast<std::uint8_t>((isHigh[j] != 0 ? kSwingHigh : 0) |
                                         (isLow[j] != 0 ? kSwingLow : 0));
}

// Path for strengths beyond kMaxFast: counts the neighbours each bar beats, one distance at a time; a pivot beats all
// 2s of them, and a NaN beats nothing and is beaten by nothing. h/l point at bar p.
template <bool StrictBefore>
void countBlock(const double* h, const double* l, std::size_t s, std::uint8_t* flags) {
  double highWins[kBlock] = {}, lowWins[kBlock] = {};
  for (std::size_t k = 1; k <= s; ++k) {
    const double *hb = h - k, *ha = h + k, *lb = l - k, *la = l + k;  // k bars before, after
    for (std::size_t j = 0; j < kBlock; ++j)
      highWins[j] += (StrictBefore ? h[j] > hb[j] : h[j] >= hb[j]) ? 1.0 : 0.0;
    for (std::size_t j = 0; j < kBlock; ++j) highWins[j] += h[j] >= ha[j] ? 1.0 : 0.0;
    for (std::size_t j = 0; j < kBlock; ++j)
      lowWins[j] += (StrictBefore ? l[j] < lb[j] : l[j] <= lb[j]) ? 1.0 : 0.0;
    for (std::size_t j = 0; j < kBlock; ++j) lowWins[j] += l[j] <= la[j] ? 1.0 : 0.0;
  }
  const double all = static_cast<double>(2 * s);
  for (std::size_t j = 0; j < kBlock; ++j)
    flags[j] = static_cast<std::uint8_t>((highWins[j] == all ? kSwingHigh : 0) |
                                         (lowWins[j] == all ? kSwingLow : 0));
}

// The general path straight on the series, or on a zero-padded copy for the last block.
template <bool StrictBefore>
void generalBlock(std::span<const double> high, std::span<const double> low, std::size_t p,
               std::size_t s, std::uint8_t* flags) {
  if (p + kBlock + s <= high.size()) {
    countBlock<StrictBefore>(high.data() + p, low.data() + p, s, flags);
    return;
  }
  std::vector<double> h(kBlock + 2 * s, 0.0), l(kBlock + 2 * s, 0.0);
  std::copy(high.begin() + (p - s), high.end(), h.begin());
  std::copy(low.begin() + (p - s), low.end(), l.begin());
  countBlock<StrictBefore>(h.data() + s, l.data() + s, s, flags);
}

// Flags of the pivots p .. p + kBlock - 1; the caller keeps those before the last pivot bar.
// The fast path reads bars p - s .. p - s + kBuf - 1 straight from the series, or from a
// zero-padded copy near its end; the padding is never read for a pivot that is kept.
template <bool StrictBefore>
void testBlock(std::span<const double> high, std::span<const double> low, std::size_t p,
               std::size_t s, std::uint8_t* flags) {
  if (s > kMaxFast) {
    generalBlock<StrictBefore>(high, low, p, s, flags);
    return;
  }
  const std::size_t from = p - s;
  if (from + kBuf <= high.size()) {
    extremeBlock<StrictBefore>(high.data() + from, low.data() + from, s, flags);
    return;
  }
  double h[kBuf] = {}, l[kBuf] = {};
  std::copy(high.begin() + from, high.end(), h);
  std::copy(low.begin() + from, low.end(), l);
  extremeBlock<StrictBefore>(h, l, s, flags);
}

template <bool StrictBefore>
std::vector<std::uint8_t> flagsOf(std::span<const double> high, std::span<const double> low,
                                  std::size_t s) {
  const std::size_t n = std::min(high.size(), low.size());
  std::vector<std::uint8_t> flags(high.size(), 0);
  if (s == 0 || n < 2 * s + 1) return flags;
  const std::size_t end = n - s;  // pivots are bars s .. n - s - 1
  std::uint8_t block[kBlock];
  for (std::size_t p = s; p < end; p += kBlock) {
    testBlock<StrictBefore>(high.first(n), low.first(n), p, s, block);
    std::copy_n(block, std::min(kBlock, end - p), flags.begin() + p);
  }
  return flags;
}

}  // namespace

std::vector<std::uint8_t> pivotFlags(std::span<const double> high, std::span<const double> low,
                                     std::size_t s) {
  return flagsOf<true>(high, low, s);
}

std::vector<std::uint8_t> extremeFlags(std::span<const double> high, std::span<const double> low,
                                       std::size_t s) {
  return flagsOf<false>(high, low, s);
}

}  // namespace lodrin::detail
