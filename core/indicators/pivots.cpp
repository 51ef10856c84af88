#include "core/indicators/pivots.h"

#include <algorithm>
#include <cmath>

namespace lodrin::detail {
namespace {

constexpr std::size_t kBlock = 256;

// Pivot tests of the kBlock bars from h[0] / l[0] on (s readable bars on each side). The outcome
// of each comparison on market data is a coin toss, so instead of branching the tests count the
// neighbours a bar beats, one distance at a time; a pivot beats all 2s of them. Counting in
// doubles over a constant block length is the form the compiler turns into vector code.
template <bool StrictBefore>
void testBlock(const double* h, const double* l, std::size_t s, std::uint8_t* flags) {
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

template <bool StrictBefore>
std::vector<std::uint8_t> flagsOf(std::span<const double> high, std::span<const double> low,
                                  std::size_t s) {
  const std::size_t n = std::min(high.size(), low.size());
  std::vector<std::uint8_t> flags(high.size(), 0);
  if (s == 0 || n < 2 * s + 1) return flags;
  const std::size_t end = n - s;  // pivots are bars s .. n - s - 1
  std::size_t p = s;
  for (; p + kBlock <= end; p += kBlock)
    testBlock<StrictBefore>(high.data() + p, low.data() + p, s, flags.data() + p);
  if (p == end) return flags;
  // The last partial block runs on copies padded with NaN, which never makes a pivot.
  const std::size_t m = end - p;
  std::vector<double> h(kBlock + 2 * s, NAN), l(kBlock + 2 * s, NAN);
  std::copy(high.begin() + (p - s), high.begin() + (end + s), h.begin());
  std::copy(low.begin() + (p - s), low.begin() + (end + s), l.begin());
  std::uint8_t tail[kBlock];
  testBlock<StrictBefore>(h.data() + s, l.data() + s, s, tail);
  std::copy_n(tail, m, flags.begin() + p);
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
