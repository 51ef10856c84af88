// The series registry: built-in, loaded and live series, and the bars of a configuration, handed
// to the main thread by handle.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "core/engine/config.h"
#include "core/json/bars_json.h"
#include "core/json/config_json.h"
#include "wasm/ops.h"

namespace lodrin::bridge {
namespace {

// The 4-hour series always comes from the registry's base4h. Other bases come from loaded, which
// may hold nothing yet.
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
         // Unlike loadedSeries below, a series that is not loaded is an error here.
         if (!s) throw std::runtime_error("Die Reihe ist noch nicht geladen.");
         // Passes no request, so there is no owner, and the handle is kept only among the most
         // recent unowned handles.
         return barsInfo(s, std::string(baseSeriesId(base)));
       }},
      {"loadedSeries",
       [](const json& req) -> json {
         const BaseSeries base = baseArg(req);
         const SharedSeries s = held(base);
         // A series that is not loaded yet answers null instead of throwing.
         return s ? barsInfo(s, std::string(baseSeriesId(base))) : json(nullptr);
       }},
      {"baseSeriesFor",
       [](const json& req) -> json { return baseSeriesId(baseSeriesFor(req.at("timeframe").get<std::string>())); }},
      {"merge", [](const json& req) -> json { return registry().merge(baseArg(req), barsFromJson(req.at("bars"))); }},
      {"lastBarTime", [](const json& req) -> json { return registry().lastBarTime(baseArg(req)); }},
      {"liveTail", [](const json& req) -> json { return barsToJson(registry().liveTail(baseArg(req))); }},
      {"barsForTimeframe",
       [](const json& req) -> json {
         const std::string tf = req.at("timeframe").get<std::string>();
         return barsInfo(registry().barsForTimeframe(tf), tf);
       }},
      {"barsForConfig",
       [](const json& req) -> json {
         const StrategyConfig cfg = completeConfig(req.at("cfg"));
         WindowedBars w = registry().barsForConfig(cfg);
         // Finds the first bar at or after the window's start. The bars before it only warm the
         // indicators up.
         const auto start = std::find_if(w.bars.begin(), w.bars.end(), [&](const Bar& b) { return b.t >= w.from; });
         // The lead counts those warm-up bars. With bar times 100, 200, 300 and from 250, start
         // points at 300, so lead is 2. If no bar reaches from, lead equals the length.
         const auto lead = start - w.bars.begin();
         // Moving the bars into a shared const series lets the registry's handle hold them without
         // a copy.
         json info = barsInfo(std::make_shared<const Series>(std::move(w.bars)), cfg.timeframe);
         info["lead"] = lead;
         // The window's from and to go back next to the handle info, so the caller can tell the
         // tradable stretch apart.
         return {{"bars", info}, {"from", w.from}, {"to", w.to}};
       }},
  };
}

}  // namespace lodrin::bridge
