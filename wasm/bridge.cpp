// JSON-in/JSON-out surface of the core for the web app. Every request is one JSON object with an
// "op" and its arguments; every answer is {"ok": value} or {"error": "German message"}. The module
// holds one series registry (in the engine worker it is the page's registry; the main thread's
// instance only uses the configuration rules and the built-in 4-hour span).
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "core/data/builtin_dataset.h"
#include "core/data/series.h"
#include "core/data/series_registry.h"
#include "core/data/day.h"
#include "core/data/timeframe.h"
#include "core/data/v5m1.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/engine/statistics.h"
#include "core/json/config_json.h"
#include "core/json/result_json.h"
#include "core/research/small_account_hints.h"

using nlohmann::json;

namespace lodrin::bridge {
namespace {

// Series handed to the main thread by handle; research calls name bars they were given. Only the
// most recent handles are kept: a handle older than that belongs to a superseded run.
class Handles {
 public:
  int add(SharedSeries s, std::string timeframe) {
    const int id = next_++;
    entries_[id] = {std::move(s), std::move(timeframe)};
    while (entries_.size() > kKeep) entries_.erase(entries_.begin());
    return id;
  }
  SharedSeries get(int id) const {
    const auto it = entries_.find(id);
    if (it == entries_.end()) throw std::runtime_error("Die Kerzen dieses Laufs sind nicht mehr vorhanden.");
    return it->second.bars;
  }

 private:
  static constexpr std::size_t kKeep = 16;
  struct Entry {
    SharedSeries bars;
    std::string timeframe;
  };
  std::map<int, Entry> entries_;
  int next_ = 1;
};

struct State {
  SeriesRegistry registry{[] { return base4h(); }, intradayFileEnds()};
  Handles handles;
};

State& state() {
  static State s;  // the module instance's one registry, alive as long as the page
  return s;
}

json barsInfo(const SharedSeries& s, const std::string& timeframe) {
  const SeriesSpan span = barsSpan(*s);
  return {{"handle", state().handles.add(s, timeframe)},
          {"length", s->size()},
          {"first", span.start},
          {"last", span.end},
          {"timeframe", timeframe}};
}

BaseSeries baseArg(const json& req) {
  const auto base = parseBaseSeries(req.at("base").get<std::string>());
  if (!base) throw std::invalid_argument("Unbekannte Basisreihe: " + req.at("base").dump());
  return *base;
}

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

json tables() {
  json tfs = json::array(), windows = json::array(), ps = json::array();
  for (const auto& tf : kTimeframes) tfs.push_back({{"id", tf.id}, {"seconds", tf.seconds}, {"label", tf.label}});
  for (const auto& w : kSampleWindows) windows.push_back({{"id", w.id}, {"label", w.label}});
  for (const Preset& p : presets()) ps.push_back({{"id", p.id}, {"label", p.label}, {"cfg", configToJson(p.cfg)}});
  json ha = json::array();
  for (const HaPreset& p : haPresets()) ha.push_back({{"id", p.id}, {"label", p.label}, {"hint", p.hint}});
  return {{"timeframes", tfs}, {"sampleWindows", windows}, {"presets", ps}, {"haPresets", ha},
          {"haCustomHint", haPresetHint("custom")}};
}

json dispatch(const json& req) {
  const std::string op = req.at("op").get<std::string>();
  State& st = state();

  // Configuration rules.
  if (op == "clearedConfig") return configToJson(clearedConfig());
  if (op == "baseConfig") return configToJson(baseConfig());
  if (op == "completeConfig") return configToJson(completeConfig(req.at("cfg")));
  if (op == "clampStop") return configToJson(clampStop(completeConfig(req.at("cfg"))));
  if (op == "applyLocked")
    return configToJson(applyLocked(completeConfig(req.at("current")), completeConfig(req.at("next"))));
  if (op == "normalizeConfig") return configToJson(normalizeConfig(req.at("cfg")));
  if (op == "applyHaPreset") {
    const std::string id = req.at("id").get<std::string>();
    for (const HaPreset& p : haPresets())
      if (p.id == id) return configToJson(applyHaPreset(completeConfig(req.at("cfg")), p));
    throw std::invalid_argument("Unbekanntes Heikin-Ashi-Preset: " + id);
  }
  if (op == "leverageInfo") {
    const double lev = req.at("leverage").is_number() ? req.at("leverage").get<double>() : 1.0;
    return {{"liqDistancePct", liqDistancePct(lev)}, {"formatLiqPct", formatLiqPct(lev)}, {"safeStopPct", safeStopPct(lev)}};
  }
  if (op == "smallAccountHints") {
    json hints = json::object();
    for (const auto& [key, h] : smallAccountHints(completeConfig(req.at("cfg"))))
      hints[key] = {{"dir", h.dir}, {"impact", h.impact}, {"note", h.note}};
    return hints;
  }
  if (op == "defaultHtf") return defaultHtf(req.at("timeframe").get<std::string>());
  if (op == "higherTimeframes") return higherTimeframes(req.at("timeframe").get<std::string>());
  if (op == "formatDay") return formatDay(req.at("t").get<std::int64_t>());
  if (op == "tables") return tables();

  // Series registry.
  if (op == "seriesInfo") {
    const BaseSeries base = baseArg(req);
    const SharedSeries s = base == BaseSeries::H4 ? st.registry.base4h() : st.registry.loaded(base);
    if (!s) throw std::runtime_error("Die Reihe ist noch nicht geladen.");
    return barsInfo(s, std::string(baseSeriesId(base)));
  }
  if (op == "loadedSeries") {
    const BaseSeries base = baseArg(req);
    const SharedSeries s = base == BaseSeries::H4 ? st.registry.base4h() : st.registry.loaded(base);
    return s ? barsInfo(s, std::string(baseSeriesId(base))) : json(nullptr);
  }
  if (op == "baseSeriesFor") return baseSeriesId(baseSeriesFor(req.at("timeframe").get<std::string>()));
  if (op == "merge") return st.registry.merge(baseArg(req), barsArg(req.at("bars")));
  if (op == "lastBarTime") return st.registry.lastBarTime(baseArg(req));
  if (op == "liveTail") return barsJson(st.registry.liveTail(baseArg(req)));
  if (op == "barsForTimeframe") {
    const std::string tf = req.at("timeframe").get<std::string>();
    return barsInfo(st.registry.barsForTimeframe(tf), tf);
  }
  if (op == "barsForConfig") {
    const StrategyConfig cfg = completeConfig(req.at("cfg"));
    WindowedBars w = st.registry.barsForConfig(cfg);
    const json info = barsInfo(std::make_shared<const Series>(std::move(w.bars)), cfg.timeframe);
    return {{"bars", info}, {"from", w.from}, {"to", w.to}};
  }

  // Engine and statistics.
  if (op == "backtest") {
    const SharedSeries bars = st.handles.get(req.at("handle").get<int>());
    return resultToJson(runBacktest(*bars, completeConfig(req.at("cfg"))));
  }
  if (op == "backtestSummary") {
    // Runs the engine and answers only the trade count: timing without the cost of the JSON.
    const SharedSeries bars = st.handles.get(req.at("handle").get<int>());
    return runBacktest(*bars, completeConfig(req.at("cfg"))).nTrades;
  }
  if (op == "monteCarlo") {
    const json p = req.value("paths", json(2000));
    if (!p.is_number_integer() || p.get<std::int64_t>() < 1 || p.get<std::int64_t>() > kMaxMonteCarloPaths)
      throw std::invalid_argument("Monte Carlo: die Zahl der Pfade muss eine ganze Zahl zwischen 1 und " +
                                  std::to_string(kMaxMonteCarloPaths) + " sein.");
    const auto mc = monteCarloChecked(completeConfig(req.at("cfg")), resultFromJson(req.at("result")),
                                      static_cast<int>(p.get<std::int64_t>()));
    return mc ? monteCarloToJson(*mc) : json(nullptr);
  }
  throw std::invalid_argument("Unbekannte Engine-Operation: " + op);
}

std::string answer;  // the last answer; valid until the next call

const char* reply(const std::function<json()>& work) {
  try {
    answer = json{{"ok", work()}}.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception& e) {
    answer = json{{"error", std::string(e.what())}}.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (...) {
    answer = R"({"error":""})";
  }
  return answer.c_str();
}

}  // namespace
}  // namespace lodrin::bridge

extern "C" {

// One JSON request (UTF-8, NUL-terminated); returns the JSON answer.
const char* lodrin_call(const char* request) {
  return lodrin::bridge::reply([&] { return lodrin::bridge::dispatch(json::parse(request)); });
}

// Decodes a V5M1 file from `size` bytes at `bytes` into base series 1 (5m) or 2 (1m).
const char* lodrin_decode_v5m1(int base, const std::uint8_t* bytes, int size) {
  return lodrin::bridge::reply([&]() -> json {
    const auto which = base == 2 ? lodrin::BaseSeries::M1 : lodrin::BaseSeries::M5;
    auto s = lodrin::bridge::state().registry.install(
        which, lodrin::readV5M1(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size))));
    return {{"length", s->size()}};
  });
}

}
