// The price chart's data: the held bars and the price-scale overlays of a configuration as one
// block of doubles in the module's memory (the engine worker copies it into a typed array and hands
// that to the page without JSON), plus each trade's stop and take-profit; and the plain bars the
// same way for the lookahead worker.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/engine/trade_levels.h"
#include "core/indicators/trend.h"
#include "core/json/config_json.h"
#include "core/json/result_json.h"
#include "wasm/ops.h"

namespace lodrin::bridge {
namespace {

std::vector<double> block;  // the last answer's columns; valid until the next call

std::string lengthLabel(const char* name, double n) { return std::string(name) + " " + std::to_string(static_cast<long long>(n)); }

json priceChart(const json& req) {
  const SharedSeries held = handleBars(req.at("handle"));
  const std::span<const Bar> bars(*held);
  const StrategyConfig cfg = normalizeConfig(completeConfig(req.at("cfg")));
  const PreparedSeries s = prepareSeries(bars, cfg);
  const std::size_t n = bars.size();

  // Overlays with a price scale: {key, label, series}; the page colours them by key.
  struct Overlay {
    const char* key;
    std::string label;
    const std::vector<double>* values;
  };
  std::vector<double> stLine;
  if (!s.stDir.empty()) {
    std::vector<double> high(n), low(n), close(n);
    for (std::size_t i = 0; i < n; ++i) high[i] = bars[i].h, low[i] = bars[i].l, close[i] = bars[i].c;
    stLine = supertrend(high, low, close, cfg.stPeriod, cfg.stMult).line;
  }
  std::vector<Overlay> overlays;
  auto add = [&](const char* key, std::string label, const std::vector<double>& v) {
    if (v.size() == n) overlays.push_back({key, std::move(label), &v});
  };
  add("emaFast", lengthLabel("EMA", cfg.emaFast), s.emaFast);
  add("emaSlow", lengthLabel("EMA", cfg.emaSlow), s.emaSlow);
  add("emaTrend", lengthLabel("Trend-EMA", cfg.emaTrend), s.emaTrend);
  add("priceEma", lengthLabel("Preis-EMA", cfg.priceEmaLen), s.priceEma);
  add("vwap", "VWAP", s.vwap);
  add("bbUpper", "Bollinger oben", s.bbUpper);
  add("bbMid", "Bollinger Mitte", s.bbMid);
  add("bbLower", "Bollinger unten", s.bbLower);
  add("supertrend", "Supertrend", stLine);

  const std::size_t columns = 6 + overlays.size();
  block.assign(columns * n, 0.0);
  double* out = block.data();
  for (std::size_t i = 0; i < n; ++i) {
    const Bar& b = bars[i];
    out[i] = static_cast<double>(b.t), out[n + i] = b.o, out[2 * n + i] = b.h, out[3 * n + i] = b.l;
    out[4 * n + i] = b.c, out[5 * n + i] = b.v;
  }
  json keys = json::array({"t", "o", "h", "l", "c", "v"}), labels = json::array({"", "", "", "", "", ""});
  for (std::size_t k = 0; k < overlays.size(); ++k) {
    std::copy(overlays[k].values->begin(), overlays[k].values->end(), out + (6 + k) * n);
    keys.push_back(overlays[k].key);
    labels.push_back(overlays[k].label);
  }

  // Levels of the run's trades as the page passes them (the result it shows).
  json stops = json::array(), targets = json::array();
  if (req.contains("trades")) {
    std::vector<Trade> trades;
    for (const json& t : req.at("trades")) trades.push_back(tradeFromJson(t));
    for (const TradeLevels& l : tradeLevels(bars, cfg, s, trades)) {
      stops.push_back(l.stop ? json(*l.stop) : json(nullptr));
      targets.push_back(l.takeProfit ? json(*l.takeProfit) : json(nullptr));
    }
  }
  return {{"length", n},
          {"ptr", reinterpret_cast<std::uintptr_t>(block.data())},
          {"keys", keys},
          {"labels", labels},
          {"stops", stops},
          {"targets", targets}};
}

// The bars of a handle as one block t,o,h,l,c,v,f: how every search worker receives its bars.
json barBlock(const json& req) {
  const SharedSeries held = handleBars(req.at("handle"));
  const std::size_t n = held->size();
  block.assign(7 * n, 0.0);
  double* out = block.data();
  for (std::size_t i = 0; i < n; ++i) {
    const Bar& b = (*held)[i];
    out[i] = static_cast<double>(b.t), out[n + i] = b.o, out[2 * n + i] = b.h, out[3 * n + i] = b.l;
    out[4 * n + i] = b.c, out[5 * n + i] = b.v, out[6 * n + i] = b.f;
  }
  return {{"length", n},
          {"ptr", reinterpret_cast<std::uintptr_t>(block.data())},
          {"keys", json::array({"t", "o", "h", "l", "c", "v", "f"})}};
}

}  // namespace

Operations chartOps() { return {{"priceChart", priceChart}, {"barBlock", barBlock}}; }

}  // namespace lodrin::bridge
