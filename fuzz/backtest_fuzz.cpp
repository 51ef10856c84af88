// One backtest over fuzzed bars (meeting the contract every reader enforces) with every switch and
// number of the configuration fuzzed: the engine must neither crash nor throw on market data.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/data/bar_check.h"
#include "core/engine/backtest.h"
#include "core/json/config_json.h"

namespace {

using nlohmann::json;

double fuzzedNumber(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<int>(-5, 300);
    case 1: return in.ConsumeFloatingPointInRange<double>(-1000, 1000);
    case 2: return in.ConsumeFloatingPoint<double>();
    default: return in.ConsumeProbability<double>();
  }
}

// Every field of the record: booleans flipped, numbers replaced, texts picked from what is known.
json fuzzedConfig(FuzzedDataProvider& in) {
  static constexpr std::array<const char*, 12> kTimeframes = {"1m", "5m", "15m", "30m", "1h", "2h",
                                                              "4h", "8h", "12h", "1d", "1w", "x"};
  json cfg = lodrin::configToJson(lodrin::StrategyConfig{});
  for (auto& [key, value] : cfg.items()) {
    if (!in.ConsumeBool()) continue;
    if (value.is_boolean()) value = in.ConsumeBool();
    else if (value.is_number()) value = fuzzedNumber(in);
    else if (value.is_string()) value = in.PickValueInArray(kTimeframes);
  }
  return cfg;
}

lodrin::Series fuzzedBars(FuzzedDataProvider& in) {
  lodrin::Series bars;
  std::int64_t t = in.ConsumeIntegralInRange<std::int64_t>(0, 4'000'000'000);
  const std::int64_t step = in.PickValueInArray({60, 300, 900, 3600, 14400, 86400});
  double price = in.ConsumeFloatingPointInRange<double>(0.01, 1e6);
  while (in.remaining_bytes() >= 4 && bars.size() < 4000) {
    const double move = in.ConsumeFloatingPointInRange<double>(-0.2, 0.2);
    const double next = std::max(price * (1 + move), 1e-6);
    const double high = std::max(price, next) * (1 + in.ConsumeProbability<double>() * 0.05);
    const double low = std::min(price, next) * (1 - in.ConsumeProbability<double>() * 0.05);
    const double volume = in.ConsumeFloatingPointInRange<double>(0, 1e4);
    const double funding = in.ConsumeBool() ? in.ConsumeFloatingPointInRange<double>(-0.01, 0.01) : 0;
    bars.push_back({t, price, high, low, next, volume, funding});
    t += step * in.ConsumeIntegralInRange<int>(1, 3);
    price = next;
  }
  return bars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const json record = fuzzedConfig(in);
  const lodrin::Series bars = fuzzedBars(in);
  if (lodrin::findBarFault(bars)) return 0;  // beyond 2106 or a rounding edge: no reader passes it
  lodrin::StrategyConfig cfg;
  try {
    cfg = lodrin::completeConfig(record);
  } catch (const std::runtime_error&) {
    return 0;
  }
  lodrin::runBacktest(bars, cfg);
  return 0;
}
