// The series registry: built-in, loaded and live series, and the bars of a configuration, handed
// to the main thread by handle.
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "core/engine/config.h"
#include "core/json/config_json.h"
#include "wasm/ops.h"

namespace lodrin::bridge {
namespace {

Series barsArg(const json& arr) {
  Series out;
  out.reserve(arr.size());
  for (const json& b : arr) {
    const auto num = [&](const char* k) { return b.contains(k) && b[k].is_number() ? b[k].get<double>() : 0.0; };
    out.push_back(Bar{b.at("t").get<std::int64_t>(), num("o"), num("h"), num("l"), num("c"), num("v"), num("f")});
  }
  return out;
}

json barsJson(const Series& s) {
  json arr = json::array();
  for (const Bar& b : s) arr.push_back({{"t", b.t}, {"o", b.o}, {"h", b.h}, {"l", b.l}, {"c", b.c}, {"v", b.v}, {"f", b.f}});
  return arr;
}

SharedSeries held(BaseSeries base) {
  return base == BaseSeries::H4 ? registry().base4h() : registry().loaded(base);
}

}  // namespace

Operations seriesOps() {
  return {
      {"seriesInfo",
       [](const json& req) -> json {
         const BaseSeries base = baseArg(req);
         const SharedSeries s = held(base);
         if (!s) throw std::runtime_error("Die Reihe ist noch nicht geladen.");
         return barsInfo(s, std::string(baseSeriesId(base)));
       }},
      {"loadedSeries",
       [](const json& req) -> json {
         const BaseSeries base = baseArg(req);
         const SharedSeries s = held(base);
         return s ? barsInfo(s, std::string(baseSeriesId(base))) : json(nullptr);
       }},
      {"baseSeriesFor",
       [](const json& req) -> json { return baseSeriesId(baseSeriesFor(req.at("timeframe").get<std::string>())); }},
      {"merge", [](const json& req) -> json { return registry().merge(baseArg(req), barsArg(req.at("bars"))); }},
      {"lastBarTime", [](const json& req) -> json { return registry().lastBarTime(baseArg(req)); }},
      {"liveTail", [](const json& req) -> json { return barsJson(registry().liveTail(baseArg(req))); }},
      {"barsForTimeframe",
       [](const json& req) -> json {
         const std::string tf = req.at("timeframe").get<std::string>();
         return barsInfo(registry().barsForTimeframe(tf), tf);
       }},
      {"barsForConfig",
       [](const json& req) -> json {
         const StrategyConfig cfg = completeConfig(req.at("cfg"));
         WindowedBars w = registry().barsForConfig(cfg);
         const json info = barsInfo(std::make_shared<const Series>(std::move(w.bars)), cfg.timeframe);
         return {{"bars", info}, {"from", w.from}, {"to", w.to}};
       }},
  };
}

}  // namespace lodrin::bridge
