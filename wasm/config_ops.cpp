// Configuration rules and the fixed tables the screens read.
#include <cstdint>
#include <stdexcept>

#include "core/data/day.h"
#include "core/data/timeframe.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/engine/position.h"
#include "core/engine/signal_families.h"
#include "core/engine/statistics.h"
#include "core/json/config_json.h"
#include "core/research/small_account_hints.h"
#include "wasm/ops.h"

namespace lodrin::bridge {
namespace {

// Gathers the fixed tables the screens read into one object. Each value comes straight from the
// core's constants and preset lists, so the page never keeps its own copy.
json tables() {
  json tfs = json::array(), windows = json::array(), ps = json::array();
  for (const auto& tf : kTimeframes) tfs.push_back({{"id", tf.id}, {"seconds", tf.seconds}, {"label", tf.label}});
  for (const auto& w : kSampleWindows) windows.push_back({{"id", w.id}, {"label", w.label}});
  for (const Preset& p : presets()) ps.push_back({{"id", p.id}, {"label", p.label}, {"cfg", configToJson(p.cfg)}});
  json ha = json::array();
  for (const HaPreset& p : haPresets()) ha.push_back({{"id", p.id}, {"label", p.label}, {"hint", p.hint}});
  json families = json::array();
  // roles is a bit set, and each flag is tested on its own, so one family can be trigger, gate and
  // exit at once.
  for (const SignalFamily& f : signalFamilies())
    families.push_back({{"id", f.id},
                        {"switch", f.switchName},
                        {"label", f.label},
                        {"trigger", (f.roles & kTrigger) != 0},
                        {"gate", (f.roles & kGate) != 0},
                        {"exit", (f.roles & kExit) != 0}});
  const json limits = {{"minRunBars", kMinRunBars},
                       {"tooFewRunBars", kTooFewRunBars},
                       {"minMonteCarloTrades", kMinMonteCarloTrades},
                       {"tooFewTradesForMonteCarlo", kTooFewTradesForMonteCarlo},
                       {"monteCarloNeedsSample", kMonteCarloNeedsSample}};
  return {{"timeframes", tfs}, {"sampleWindows", windows}, {"presets", ps}, {"haPresets", ha},
          {"haCustomHint", haPresetHint("custom")}, {"signalFamilies", families}, {"limits", limits}};
}

// One edit of the desk's record: the patch's values over the current record, by editConfig.
json editedConfig(const json& req) {
  const json& current = req.at("cfg");
  const json& patch = req.at("patch");
  // A patch that is not an object is rejected before any merge; reply turns the exception into an
  // error answer.
  if (!patch.is_object()) throw std::invalid_argument("Die Änderung der Konfiguration muss ein JSON-Objekt sein.");
  json edited = current;
  // Each top-level patch key replaces the whole current value, and nested objects are not merged.
  // Keys the patch leaves out keep their current values.
  for (const auto& [key, value] : patch.items()) edited[key] = value;
  // True only when the patch sets the lock explicitly to boolean false. For example, {"lockStop":
  // false} opens the stop, while a missing key, true or 0 open nothing.
  const auto opens = [&](const char* lock) {
    const auto it = patch.find(lock);
    return it != patch.end() && it->is_boolean() && !it->get<bool>();
  };
  const auto useHtfBias = patch.find("useHtfBias");
  // Designated initializers must follow ConfigEdit's member order. setsTimeframe is true whenever
  // the key is present, whatever its value.
  const ConfigEdit edit{.opensCapital = opens("lockCapital"),
                        .opensLeverage = opens("lockLeverage"),
                        .opensStop = opens("lockStop"),
                        .opensTp = opens("lockTp"),
                        .setsTimeframe = patch.contains("timeframe"),
                        .turnsHtfBiasOn = useHtfBias != patch.end() && *useHtfBias == true};
  // editConfig receives both the completed old record and the completed merged one together with
  // the flags, so it can tell which locks this edit opened.
  return configToJson(editConfig(completeConfig(current), completeConfig(edited), edit));
}

}  // namespace

Operations configOps() {
  return {
      {"clearedConfig", [](const json&) -> json { return configToJson(clearedConfig()); }},
      {"baseConfig", [](const json&) -> json { return configToJson(baseConfig()); }},
      {"completeConfig", [](const json& req) -> json { return configToJson(completeConfig(req.at("cfg"))); }},
      {"clampStop", [](const json& req) -> json { return configToJson(clampStop(completeConfig(req.at("cfg")))); }},
      {"applyLocked",
       [](const json& req) -> json {
         // Both records are completed first, so applyLocked always compares full configurations.
         return configToJson(applyLocked(completeConfig(req.at("current")), completeConfig(req.at("next"))));
       }},
      {"editConfig", editedConfig},
      {"normalizeConfig", [](const json& req) -> json { return configToJson(normalizeConfig(req.at("cfg"))); }},
      {"applyHaPreset",
       [](const json& req) -> json {
         const std::string id = req.at("id").get<std::string>();
         // The presets are searched linearly and the first matching id wins; an unknown id throws
         // the German message below.
         for (const HaPreset& p : haPresets())
           if (p.id == id) return configToJson(applyHaPreset(completeConfig(req.at("cfg")), p));
         throw std::invalid_argument("Unbekanntes Heikin-Ashi-Preset: " + id);
       }},
      {"leverageInfo",
       [](const json& req) -> json {
         // A missing "leverage" key throws through at(), while a present value that is not a
         // number falls back to leverage 1.
         const double lev = req.at("leverage").is_number() ? req.at("leverage").get<double>() : 1.0;
         return {{"liqDistancePct", liqDistancePct(lev)},
                 {"formatLiqPct", formatLiqPct(lev)},
                 {"safeStopPct", safeStopPct(lev)}};
       }},
      {"fixedMargin",
       [](const json& req) -> json {
         const FixedMarginFigures f = fixedMarginFigures(completeConfig(req.at("cfg")));
         // Figures that fixedMarginFigures leaves empty are sent as null instead of being left
         // out.
         auto optional = [](const std::optional<double>& v) { return v ? json(*v) : json(nullptr); };
         return {{"fixedMargin", f.fixedMargin},
                 {"notional", f.notional},
                 {"tpGain", optional(f.tpGain)},
                 {"slLoss", optional(f.slLoss)}};
       }},
      {"smallAccountHints",
       [](const json& req) -> json {
         json hints = json::object();
         for (const auto& [key, h] : smallAccountHints(completeConfig(req.at("cfg"))))
           hints[key] = {{"dir", h.dir}, {"impact", h.impact}, {"note", h.note}};
         return hints;
       }},
      {"defaultHtf", [](const json& req) -> json { return defaultHtf(req.at("timeframe").get<std::string>()); }},
      {"higherTimeframes",
       [](const json& req) -> json { return higherTimeframes(req.at("timeframe").get<std::string>()); }},
      {"formatDay", [](const json& req) -> json { return formatDay(req.at("t").get<std::int64_t>()); }},
      {"tables", [](const json&) -> json { return tables(); }},
  };
}

}  // namespace lodrin::bridge
