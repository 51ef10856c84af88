/*
 * Converts the trade-analysis records between their structs and nlohmann JSON objects. Writers
 * build each object field by field and pass every double through jsonNumber. Readers look each key
 * up with readNumber or readText, which turn an absent or null key into NaN or a fallback and
 * throw std::invalid_argument for a value of the wrong JSON type. The numeric fields of
 * TradeFeatures and FeatureAverages are named once, in the two forEach visitors, so a writer and
 * its reader always use the same key for each member.
 */
#include "core/json/analysis_json.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/json/config_json.h"
#include "core/json/json_number.h"

namespace lodrin {
namespace {

using nlohmann::json;

[[noreturn]] void invalid(const std::string& what) { throw std::invalid_argument("Analyse ungültig: " + what); }

// Absent and null both read as NaN, so a number written as null comes back as NaN. Integer JSON
// values pass is_number and come back as doubles; strings, booleans, arrays and objects throw.
double readNumber(const json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return NAN;
  if (!it->is_number()) invalid(std::string("Feld \"") + key + "\" ist keine Zahl.");
  return it->get<double>();
}

// The fallback is used for an absent or null key only; an empty string is kept as it is.
std::string readText(const json& obj, const char* key, const char* fallback = "") {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  if (!it->is_string()) invalid(std::string("Feld \"") + key + "\" ist kein Text.");
  return it->get<std::string>();
}

// The numeric fields of TradeFeatures under their names (text fields and the time are handled apart).
template <class Visit>
void forEachFeatureNumber(Visit&& visit) {
  using F = TradeFeatures;
  visit("entry", &F::entry), visit("pnl", &F::pnl), visit("pnlPct", &F::pnlPct), visit("macd", &F::macd);
  visit("macdSignal", &F::macdSignal), visit("macdHist", &F::macdHist), visit("rsi", &F::rsi);
  visit("volume", &F::volume), visit("atr", &F::atr), visit("atrPct", &F::atrPct), visit("adx", &F::adx);
  visit("plusDi", &F::plusDi), visit("minusDi", &F::minusDi), visit("vwap", &F::vwap);
  visit("vwapDist", &F::vwapDist), visit("cvd", &F::cvd), visit("cvdEma", &F::cvdEma), visit("poc", &F::poc);
  visit("vah", &F::vah), visit("val", &F::val), visit("fib", &F::fib), visit("fibMark", &F::fibMark);
  visit("ema9Dist", &F::ema9Dist), visit("paDist", &F::paDist), visit("compress", &F::compress);
}

// The numeric fields of FeatureAverages under their names; the count n is written and read
// separately.
template <class Visit>
void forEachAverage(Visit&& visit) {
  using A = FeatureAverages;
  visit("macd", &A::macd), visit("macdSignal", &A::macdSignal), visit("macdHist", &A::macdHist);
  visit("rsi", &A::rsi), visit("volume", &A::volume), visit("atr", &A::atr), visit("atrPct", &A::atrPct);
  visit("adx", &A::adx), visit("plusDi", &A::plusDi), visit("minusDi", &A::minusDi);
  visit("vwapDist", &A::vwapDist), visit("cvd", &A::cvd), visit("compress", &A::compress), visit("fib", &A::fib);
  visit("aboveVwap", &A::aboveVwap), visit("inVa", &A::inVa), visit("brokeVa", &A::brokeVa);
  visit("golden", &A::golden), visit("aboveEma9", &A::aboveEma9), visit("qmShare", &A::qmShare);
  visit("fakeShare", &A::fakeShare), visit("flipShare", &A::flipShare);
}

}  // namespace

// The text fields zone, pullback and pa follow the numbers; id, side and entryTime go into the
// object unchanged.
json featuresToJson(std::span<const TradeFeatures> features) {
  json arr = json::array();
  for (const TradeFeatures& f : features) {
    json o = {{"id", f.id}, {"side", f.side}, {"entryTime", f.entryTime}};
    forEachFeatureNumber([&](const char* key, double TradeFeatures::*m) { o[key] = jsonNumber(f.*m); });
    o["zone"] = f.zone;
    o["pullback"] = f.pullback;
    o["pa"] = f.pa;
    arr.push_back(std::move(o));
  }
  return arr;
}

std::vector<TradeFeatures> featuresFromJson(const json& j) {
  if (!j.is_array()) invalid("die Merkmale sind keine Liste.");
  std::vector<TradeFeatures> out;
  for (const json& o : j) {
    if (!o.is_object()) invalid("ein Merkmalseintrag ist kein Objekt.");
    TradeFeatures f;
    f.id = readText(o, "id");
    f.side = readText(o, "side");
    const double t = readNumber(o, "entryTime");
    // An absent, null or non-finite time reads as 0, and the cast truncates toward zero: 12.9
    // becomes 12 and -3.5 becomes -3.
    f.entryTime = std::isfinite(t) ? static_cast<std::int64_t>(t) : 0;
    forEachFeatureNumber([&](const char* key, double TradeFeatures::*m) { f.*m = readNumber(o, key); });
    // A record without these text fields reads them as the dash, not as an empty string.
    f.zone = readText(o, "zone", "—");
    f.pullback = readText(o, "pullback", "—");
    f.pa = readText(o, "pa", "—");
    out.push_back(std::move(f));
  }
  return out;
}

json averagesToJson(const FeatureAverages& a) {
  json o = {{"n", a.n}};
  forEachAverage([&](const char* key, double FeatureAverages::*m) { o[key] = jsonNumber(a.*m); });
  return o;
}

FeatureAverages averagesFromJson(const json& j) {
  if (!j.is_object()) invalid("die Mittelwerte sind kein Objekt.");
  FeatureAverages a;
  const double n = readNumber(j, "n");
  // An absent, NaN, infinite, zero or negative count reads as 0; 3.7 becomes 3.
  a.n = std::isfinite(n) && n > 0 ? static_cast<int>(n) : 0;
  forEachAverage([&](const char* key, double FeatureAverages::*m) { a.*m = readNumber(j, key); });
  return a;
}

json patchToJson(const ConfigPatch& patch) {
  json o = json::object();
  for (const ConfigPatch::Entry& e : patch.entries())
    std::visit(
        [&](const auto& v) {
          // Only a double goes through jsonNumber; any other alternative of the entry's value is
          // stored as its own JSON value.
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, double>) o[e.field] = jsonNumber(v);
          else o[e.field] = v;
        },
        e.value);
  return o;
}

ConfigPatch patchFromJson(const json& j) {
  if (!j.is_object()) invalid("der Patch ist kein Objekt.");
  ConfigPatch p;
  // Each value goes to setByName by its JSON kind, and numbers always go as doubles. Null, array
  // and object values are skipped without an error, and setByName decides which names and types it
  // accepts.
  for (const auto& [key, v] : j.items()) {
    if (v.is_boolean()) p.setByName(key, v.get<bool>());
    else if (v.is_number()) p.setByName(key, v.get<double>());
    else if (v.is_string()) p.setByName(key, v.get<std::string>());
  }
  return p;
}

json recipeToJson(const Recipe& r) {
  return {{"id", r.id},         {"section", r.section}, {"title", r.title},
          {"family", r.family}, {"formula", r.formula}, {"eq", r.eq},
          {"score", jsonNumber(r.score)}, {"why", r.why}, {"patch", patchToJson(r.patch)}};
}

Recipe recipeFromJson(const json& j) {
  if (!j.is_object()) invalid("ein Rezept ist kein Objekt.");
  Recipe r;
  r.id = readText(j, "id");
  // An absent patch leaves the default ConfigPatch; a patch that is present but not an object
  // throws in patchFromJson.
  if (const auto it = j.find("patch"); it != j.end()) r.patch = patchFromJson(*it);
  return r;
}

json suggestionToJson(const MarkSuggestion& s) {
  json matches = json::array();
  for (const Recipe& r : s.matches) matches.push_back(recipeToJson(r));
  return {{"notes", s.notes}, {"matches", std::move(matches)}};
}

// The whole configuration is nested through configToJson, beside the counts and the final value.
json recipeTestToJson(const RecipeTestOutcome& o) {
  return {{"cfg", configToJson(o.cfg)},
          {"nTrades", o.nTrades},
          {"nWins", o.nWins},
          {"final", jsonNumber(o.final)},
          {"tested", o.tested}};
}

json learnRecipesToJson(const std::vector<LearnRecipe>& cards) {
  json arr = json::array();
  for (const LearnRecipe& c : cards)
    arr.push_back({{"id", c.id},
                   {"kicker", c.kicker},
                   {"title", c.title},
                   {"blurb", c.blurb},
                   {"steps", c.steps},
                   {"takeaways", c.takeaways}});
  return arr;
}

json bookRefToJson(const BookRef& ref) {
  return {{"title", ref.title}, {"authors", ref.authors}, {"year", ref.year}, {"ssrn", ref.ssrn}};
}

}  // namespace lodrin
