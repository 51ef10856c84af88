// The volume profile over arbitrary columns: any volume (negative, NaN, ∞), any prices and times.
// Indicator functions take raw arrays, not only checked bars, so none may read out of bounds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "core/indicators/volume_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const double lookback = in.ConsumeIntegralInRange<int>(0, 40);
  const double share = in.ConsumeFloatingPoint<double>();
  const auto index = in.ConsumeIntegralInRange<std::int64_t>(-2, 300);
  std::vector<std::int64_t> t;
  std::vector<double> h, l, c, v;
  while (in.remaining_bytes() > 0 && t.size() < 300) {
    t.push_back((t.empty() ? 0 : t.back()) + in.ConsumeIntegralInRange<int>(0, 90000));
    const double low = in.ConsumeFloatingPoint<double>();
    l.push_back(low);
    h.push_back(in.ConsumeBool() ? low + in.ConsumeProbability<double>() * 100 : in.ConsumeFloatingPoint<double>());
    c.push_back(in.ConsumeFloatingPoint<double>());
    v.push_back(in.ConsumeFloatingPoint<double>());
  }
  lodrin::volumeProfile(h, l, c, v, 0, static_cast<std::int64_t>(c.size()) - 1, share);
  lodrin::volumeProfileSeries(t, h, l, c, v, lookback, share);
  lodrin::volumeProfileAt(t, h, l, c, v, index, lookback, share);
  return 0;
}
