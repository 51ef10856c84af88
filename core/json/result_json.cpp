/*
 * Converts backtest results, trades, equity points and Monte Carlo results to JSON, and reads
 * results and trades back. Writing maps each non-finite double to null. Reading is strict: every
 * field the writer emits must be present with the right JSON type, and a null number reads back as
 * NaN. Any fault throws std::invalid_argument with a message that starts with "Ergebnis ungültig:
 * ". All readers share field() for the presence check, so the first faulty field stops the whole
 * read and is named in the message.
 */
#include "core/json/result_json.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace lodrin {
namespace {

// Unlike jsonNumber, this keeps whole values as JSON floats and does not turn them into integers.
nlohmann::json number(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

nlohmann::json curve(const std::vector<EquityPoint>& points) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& p : points) out.push_back(equityPointToJson(p));
  return out;
}

// Because of [[noreturn]], the readers below can end a non-void function with this call and need
// no return after it.
[[noreturn]] void invalid(const std::string& what) {
  throw std::invalid_argument("Ergebnis ungültig: " + what);
}

const nlohmann::json& field(const nlohmann::json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end()) invalid(std::string("Feld \"") + key + "\" fehlt.");
  return *it;
}

double readNumber(const nlohmann::json& obj, const char* key) {
  const auto& v = field(obj, key);
  // Null is accepted because the writer emits null for NaN and infinities. Both read back as NaN,
  // so an infinite value does not survive the round trip.
  if (v.is_null()) return std::numeric_limits<double>::quiet_NaN();
  if (!v.is_number()) invalid(std::string("Feld \"") + key + "\" ist keine Zahl.");
  return v.get<double>();
}

std::int64_t readTime(const nlohmann::json& obj, const char* key) {
  const auto& v = field(obj, key);
  // A time may be an integer or a float holding a finite whole value below 9.2e18 in magnitude,
  // which keeps the cast inside the int64 range. For example, 1.5 and 1e19 both throw.
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float() && std::isfinite(v.get<double>()) && std::trunc(v.get<double>()) == v.get<double>() &&
      std::fabs(v.get<double>()) < 9.2e18)
    return static_cast<std::int64_t>(v.get<double>());
  invalid(std::string("Feld \"") + key + "\" ist keine ganze Zahl.");
}

int readCount(const nlohmann::json& obj, const char* key) {
  // Counts reuse the whole-number check and then reject values outside int, so 3000000000 throws
  // instead of wrapping.
  const std::int64_t v = readTime(obj, key);
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    invalid(std::string("Feld \"") + key + "\" liegt außerhalb des Bereichs.");
  return static_cast<int>(v);
}

std::string readText(const nlohmann::json& obj, const char* key) {
  const auto& v = field(obj, key);
  if (!v.is_string()) invalid(std::string("Feld \"") + key + "\" ist kein Text.");
  return v.get<std::string>();
}

const nlohmann::json& readArray(const nlohmann::json& obj, const char* key) {
  const auto& v = field(obj, key);
  if (!v.is_array()) invalid(std::string("Feld \"") + key + "\" ist keine Liste.");
  return v;
}

std::vector<EquityPoint> readCurve(const nlohmann::json& obj, const char* key) {
  std::vector<EquityPoint> points;
  // Each curve entry must be an object with a whole-number t and a number or null v.
  for (const auto& p : readArray(obj, key)) {
    if (!p.is_object()) invalid(std::string("Eintrag in \"") + key + "\" ist kein Objekt.");
    points.push_back({readTime(p, "t"), readNumber(p, "v")});
  }
  return points;
}

// Fields are read in writer order; the first missing or mistyped one throws and names that field.
Trade readTrade(const nlohmann::json& j) {
  if (!j.is_object()) invalid("Eintrag in \"trades\" ist kein Objekt.");
  Trade t;
  t.id = readText(j, "id");
  t.side = readText(j, "side");
  t.entryTime = readTime(j, "entryTime");
  t.exitTime = readTime(j, "exitTime");
  t.entry = readNumber(j, "entry");
  t.exit = readNumber(j, "exit");
  t.notional = readNumber(j, "notional");
  t.margin = readNumber(j, "margin");
  t.pnl = readNumber(j, "pnl");
  t.rMultiple = readNumber(j, "rMultiple");
  t.barsHeld = readCount(j, "barsHeld");
  t.reason = readText(j, "reason");
  return t;
}

}  // namespace

nlohmann::json tradeToJson(const Trade& t) {
  return {{"id", t.id},
          {"side", t.side},
          {"entryTime", t.entryTime},
          {"exitTime", t.exitTime},
          {"entry", number(t.entry)},
          {"exit", number(t.exit)},
          {"notional", number(t.notional)},
          {"margin", number(t.margin)},
          {"pnl", number(t.pnl)},
          {"rMultiple", number(t.rMultiple)},
          {"barsHeld", t.barsHeld},
          {"reason", t.reason}};
}

nlohmann::json equityPointToJson(const EquityPoint& p) { return {{"t", p.t}, {"v", number(p.v)}}; }

// equity and buyhold share curve(), so both are arrays of {t, v} objects that readCurve accepts.
nlohmann::json resultToJson(const BacktestResult& r) {
  nlohmann::json trades = nlohmann::json::array();
  for (const auto& t : r.trades) trades.push_back(tradeToJson(t));
  return {{"name", r.name},
          {"equity", curve(r.equity)},
          {"buyhold", curve(r.buyhold)},
          {"trades", std::move(trades)},
          {"initial", number(r.initial)},
          {"final", number(r.final)},
          {"totalReturn", number(r.totalReturn)},
          {"cagr", number(r.cagr)},
          {"maxDd", number(r.maxDd)},
          {"sharpe", number(r.sharpe)},
          {"calmar", number(r.calmar)},
          {"winRate", number(r.winRate)},
          {"profitFactor", number(r.profitFactor)},
          {"avgR", number(r.avgR)},
          {"longPnl", number(r.longPnl)},
          {"shortPnl", number(r.shortPnl)},
          {"longN", r.longN},
          {"shortN", r.shortN},
          {"nTrades", r.nTrades},
          {"nWins", r.nWins},
          {"nLosses", r.nLosses},
          {"exhaustedAt", r.exhaustedAt ? nlohmann::json(*r.exhaustedAt) : nlohmann::json(nullptr)}};
}

// Band and histogram rows pass each figure through number(), so a NaN percentile or share becomes
// null.
nlohmann::json monteCarloToJson(const MonteCarloResult& mc) {
  nlohmann::json band = nlohmann::json::array();
  for (const auto& b : mc.band)
    band.push_back({{"i", b.i}, {"p5", number(b.p5)}, {"p50", number(b.p50)}, {"p95", number(b.p95)}});
  nlohmann::json hist = nlohmann::json::array();
  for (const auto& h : mc.hist) hist.push_back({{"mid", number(h.mid)}, {"share", number(h.share)}});
  return {{"nPaths", mc.nPaths},
          {"pProfit", number(mc.pProfit)},
          {"pRuin", number(mc.pRuin)},
          {"medianFinal", number(mc.medianFinal)},
          {"p5Final", number(mc.p5Final)},
          {"medianDd", number(mc.medianDd)},
          {"band", std::move(band)},
          {"hist", std::move(hist)},
          {"verdict", mc.verdict},
          {"blurb", mc.blurb}};
}

Trade tradeFromJson(const nlohmann::json& j) { return readTrade(j); }

BacktestResult resultFromJson(const nlohmann::json& j) {
  if (!j.is_object()) invalid("kein JSON-Objekt.");
  BacktestResult r;
  r.name = readText(j, "name");
  r.equity = readCurve(j, "equity");
  r.buyhold = readCurve(j, "buyhold");
  // Each trade goes through readTrade, so one bad entry rejects the whole result.
  for (const auto& t : readArray(j, "trades")) r.trades.push_back(readTrade(t));
  r.initial = readNumber(j, "initial");
  r.final = readNumber(j, "final");
  r.totalReturn = readNumber(j, "totalReturn");
  r.cagr = readNumber(j, "cagr");
  r.maxDd = readNumber(j, "maxDd");
  r.sharpe = readNumber(j, "sharpe");
  r.calmar = readNumber(j, "calmar");
  r.winRate = readNumber(j, "winRate");
  r.profitFactor = readNumber(j, "profitFactor");
  r.avgR = readNumber(j, "avgR");
  r.longPnl = readNumber(j, "longPnl");
  r.shortPnl = readNumber(j, "shortPnl");
  r.longN = readCount(j, "longN");
  r.shortN = readCount(j, "shortN");
  r.nTrades = readCount(j, "nTrades");
  r.nWins = readCount(j, "nWins");
  r.nLosses = readCount(j, "nLosses");
  // exhaustedAt is the only field allowed to be missing. When it is absent, null or not an
  // integer, it stays unset and nothing throws, which matches the null the writer emits.
  if (j.contains("exhaustedAt") && j.at("exhaustedAt").is_number_integer())
    r.exhaustedAt = j.at("exhaustedAt").get<std::int64_t>();
  return r;
}

}  // namespace lodrin
