/*
 * Turns short backtests of nudged configurations into per-field tuning advice, and also lists and
 * diffs the tuning fields. tuneProbes copies the config once per applicable nudge.
 * computeTuneHints drops probes on locked fields and runs the base config plus every clamped probe
 * in one Evaluator stage. It scores each probe against the base with tuneScore and rates it with
 * impactOf. Only probes that help survive; per field the larger score gain wins, labelled with
 * deltaText. Results are matched to probes by position, so the runs must stay in probe order with
 * the base first.
 */
#include "core/research/tuning.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/engine/config.h"
#include "core/research/scores.h"
#include "core/research/small_account_hints.h"
#include "core/text/fixed_point.h"
#include "core/text/german_number.h"
#include "core/text/exact_number.h"

namespace lodrin {
namespace {

std::string de(double x) { return formatGermanNumber(x, 0, 2); }

// The field a probe or change concerns, read as a number.
double numberField(const StrategyConfig& c, const std::string& name) {
  double out = NAN;
  // forEachField visits each config member, but only double members are compared, so a name that
  // is unknown or not a double yields NaN.
  forEachField([&](std::string_view field, auto member) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(c.*member)>, double>)
      if (field == name) out = c.*member;
  });
  return out;
}

bool lockedField(const StrategyConfig& c, const std::string& field) {
  // Each lock flag covers both fields of its pair, so a TP lock removes the tpPct and the tpAtr
  // probes alike.
  if (field == "tpPct" || field == "tpAtr") return c.lockTp;
  if (field == "stopAtr" || field == "atrLen") return c.lockStop;
  if (field == "leverage") return c.lockLeverage;
  if (field == "capital") return c.lockCapital;
  return false;
}

std::string signedText(double x, int decimals, bool plusOnZero) {
  const std::string body = formatFixed(x, decimals);
  return ((x > 0 || (plusOnZero && x >= 0)) ? "+" : "") + body;
}

// Lists only changes large enough to show: win rate by at least 0.5 points, any change in trade
// count, PnL by at least 0.05, and profit factor by at least 0.08. For profit factor the new value
// is shown, not the difference. Win rate 0.50 → 0.56 gives "WR +6 Pp".
std::string deltaText(const BacktestResult& b, const BacktestResult& p) {
  std::vector<std::string> parts;
  const double dWr = (p.winRate - b.winRate) * 100;
  if (std::fabs(dWr) >= 0.5) parts.push_back("WR " + signedText(dWr, 0, true) + " Pp");
  const int dN = p.nTrades - b.nTrades;
  if (dN != 0) parts.push_back("Trades " + std::string(dN > 0 ? "+" : "") + std::to_string(dN));
  const double dPnl = p.final - b.final;
  if (std::fabs(dPnl) >= 0.05) parts.push_back("PnL " + signedText(dPnl, 2, true));
  if (std::fabs(p.profitFactor - b.profitFactor) >= 0.08) parts.push_back("PF " + formatFixed(p.profitFactor, 2));
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

// high / mid / low, or empty when the probe did not help at all.
std::string impactOf(const BacktestResult& b, const BacktestResult& p, double gain, double base) {
  const double dWr = (p.winRate - b.winRate) * 100;
  const int dN = p.nTrades - b.nTrades;
  // The gain is taken relative to the base score, or raw when the base is not finite or is near
  // zero. A base of 50 and a gain of 9 give rel 0.18, which alone rates "high".
  const double rel = std::isfinite(base) && std::fabs(base) > 0.000001 ? gain / std::fabs(base) : gain;
  // A probe that cuts a run of at least 8 trades to under 4 is discarded whatever its score.
  if (p.nTrades < 4 && b.nTrades >= 8) return {};
  if (dWr < 0.8 && rel < 0.03 && dN < 3 && gain <= 0) return {};
  if (dWr >= 5 || rel >= 0.18 || (dN >= 8 && p.profitFactor >= std::max(1.0, b.profitFactor * 0.92))) return "high";
  // Any positive gain rates at least "mid". With gain ≤ 0, rel is also ≤ 0, so "low" is left for
  // probes that raised the win rate by 0.8 to 2 points or added exactly 3 trades.
  if (dWr >= 2 || rel >= 0.07 || dN >= 4 || gain > 0) return "mid";
  return "low";
}

}  // namespace

const std::vector<std::string>& tuningFields() {
  static const std::vector<std::string> fields = {
      "riskPct", "leverage", "stopAtr", "tpPct", "tpAtr", "emaFast", "emaSlow", "emaTrend", "htfEma", "cooldownBars",
      "trailAtr", "adxMin", "macdFast", "macdSlow", "macdSignal", "bbLen", "stPeriod", "stMult", "cciLen",
      "priceEmaLen", "emaExitPct"};
  return fields;
}

double tuneScore(const BacktestResult& result, double capital, bool small) {
  double s = qualityScore(result, capital);
  if (!std::isfinite(s)) s = -1000000000;
  if (small) {
    if (result.nTrades < 20) s *= 0.78;
    // The penalties multiply: a score of 100 with 12 trades and a loss becomes 100 × 0.78 × 0.5 =
    // 39.
    if (result.final < capital) s *= 0.5;
  }
  return s;
}

std::string plainNumber(double x) { return shortestDecimal(x); }

std::vector<ParamChange> paramDiff(const StrategyConfig& a, const StrategyConfig& b) {
  std::vector<ParamChange> out;
  for (const std::string& field : tuningFields()) {
    const double x = numberField(a, field), y = numberField(b, field);
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x - y) < 0.000001) continue;
    out.push_back({field, y > x ? "up" : "down", plainNumber(x) + " → " + plainNumber(y)});
  }
  return out;
}

std::vector<double> positiveSet(std::span<const double> values) {
  std::vector<double> out;
  for (double v : values) {
    const double r = roundTo(v, 2);
    // !(r > 0) also rejects NaN. Duplicates are judged after rounding, so 1.004 and 1.001 both
    // become 1 and only the first is kept.
    if (!(r > 0) || std::find(out.begin(), out.end(), r) != out.end()) continue;
    out.push_back(r);
  }
  return out;
}

std::vector<TuneProbe> tuneProbes(const StrategyConfig& cfg) {
  std::vector<TuneProbe> out;
  // Each probe holds a full copy of cfg with one patch applied. patch runs inside probe before it
  // returns, so the lambdas below read by-reference locals such as value, up and wait while those
  // still exist.
  auto probe = [&](std::string field, std::string dir, std::string label, auto patch) {
    StrategyConfig c = cfg;
    patch(c);
    out.push_back({std::move(field), std::move(dir), std::move(label), std::move(c)});
  };
  const bool shortTf = cfg.timeframe == "1m" || cfg.timeframe == "5m";
  if (cfg.tpPct > 0) {
    for (const auto& step : {std::pair{"up", 1.35}, std::pair{"down", 0.7}}) {
      // The stored TP is rounded to 3 decimals, while the label formats the unrounded product.
      // tpPct 1 gives probes at 1.35 and 0.7.
      const double value = roundTo(cfg.tpPct * step.second, 3);
      probe("tpPct", step.first, "TP " + de(cfg.tpPct * step.second) + " %", [&](auto& c) { c.tpPct = value; });
    }
  } else {
    probe("tpPct", "up", "TP 0,75 % setzen", [](auto& c) { c.tpPct = 0.75; });
  }
  if (cfg.stopAtr > 0) {
    // With ATR stops, stopAtr widens by 25 %. Otherwise it is read as a percent, widened by 30 %
    // and capped by safeStopPct for the leverage. stopAtr 2 with ATR stops gives 2.5 up and 1.44
    // down.
    const double up = cfg.useAtr ? cfg.stopAtr * 1.25 : std::min(safeStopPct(cfg.leverage), cfg.stopAtr * 1.3);
    const double down = cfg.stopAtr * 0.72;
    auto label = [&](double v) { return cfg.useAtr ? "SL " + formatFixed(v, 2) + " ATR" : "SL " + de(v) + " %"; };
    probe("stopAtr", "up", label(up), [&](auto& c) { c.stopAtr = up; });
    probe("stopAtr", "down", label(down), [&](auto& c) { c.stopAtr = down; });
  }
  if (cfg.cooldownBars > 0)
    probe("cooldownBars", "down", "Cooldown 0", [](auto& c) { c.cooldownBars = 0; });
  else
    probe("cooldownBars", "up", "Cooldown 2 Bars", [](auto& c) { c.cooldownBars = 2; });
  // A time stop of 10 bars becomes 6, and 3 becomes 2, since 1.8 rounds to 2 and the floor is 2.
  if (cfg.timeStopBars > 0)
    probe("timeStopBars", "down", "Time-Stop kürzer",
          [&](auto& c) { c.timeStopBars = std::max(2.0, roundTo(cfg.timeStopBars * 0.6, 0)); });
  else if (shortTf)
    probe("timeStopBars", "up", "Time-Stop 12 Bars", [](auto& c) { c.timeStopBars = 12; });
  auto number = [&](const char* field, const char* dir, const std::string& text, double StrategyConfig::*m, double v) {
    probe(field, dir, text + " " + de(v), [&](auto& c) { c.*m = v; });
  };
  if (cfg.useEma) {
    number("emaFast", "down", "EMA schnell", &StrategyConfig::emaFast, std::max(2.0, cfg.emaFast - 3));
    number("emaFast", "up", "EMA schnell", &StrategyConfig::emaFast, cfg.emaFast + 5);
    number("emaSlow", "up", "EMA langsam", &StrategyConfig::emaSlow, cfg.emaSlow + 13);
    // The slow EMA stays at least 2 above the fast one: fast 12 and slow 26 give max(14, 18) = 18.
    number("emaSlow", "down", "EMA langsam", &StrategyConfig::emaSlow, std::max(cfg.emaFast + 2, cfg.emaSlow - 8));
  }
  if (cfg.useTrend) {
    number("emaTrend", "up", "Trend-EMA", &StrategyConfig::emaTrend, cfg.emaTrend + 50);
    number("emaTrend", "down", "Trend-EMA", &StrategyConfig::emaTrend, std::max(20.0, cfg.emaTrend - 30));
  }
  if (cfg.useRsi) {
    number("rsiOversold", "down", "RSI OS", &StrategyConfig::rsiOversold, std::max(10.0, cfg.rsiOversold - 5));
    number("rsiOverbought", "up", "RSI OB", &StrategyConfig::rsiOverbought, std::min(90.0, cfg.rsiOverbought + 5));
  }
  if (cfg.useAdx) {
    number("adxMin", "down", "ADX ≥", &StrategyConfig::adxMin, std::max(10.0, cfg.adxMin - 5));
    number("adxMin", "up", "ADX ≥", &StrategyConfig::adxMin, cfg.adxMin + 5);
  }
  if (cfg.useHtfBias) {
    number("htfEma", "up", "HTF-EMA", &StrategyConfig::htfEma, cfg.htfEma + 20);
    number("htfEma", "down", "HTF-EMA", &StrategyConfig::htfEma, std::max(8.0, cfg.htfEma - 20));
  }
  if (cfg.useHa) {
    number("haEmaSignal", "down", "Signal-EMA", &StrategyConfig::haEmaSignal, std::max(8.0, cfg.haEmaSignal - 20));
    // The wait is at least 4 plus 8, so 0 or 3 becomes 12 and 10 becomes 18.
    const double wait = std::max(cfg.haWaitBars, 4.0) + 8;
    probe("haWaitBars", "up", "Warten " + de(wait) + " Bars", [&](auto& c) { c.haWaitBars = wait; });
  }
  if (cfg.trailAtr > 0) {
    const double v = std::max(0.4, cfg.trailAtr * 0.7);
    probe("trailAtr", "down", "Trail " + formatFixed(v, 1), [&](auto& c) { c.trailAtr = v; });
  } else {
    probe("trailAtr", "up", "Trail 1,2 ATR", [](auto& c) {
      c.trailAtr = 1.2;
      c.trailArmAtr = 1;
    });
  }
  // Switching the bias on is never probed on the "1w" timeframe, while switching it off is always
  // probed when it is on.
  if (!cfg.useHtfBias && cfg.timeframe != "1w")
    probe("useHtfBias", "on", "HTF-Bias einschalten", [](auto& c) { c.useHtfBias = true; });
  else if (cfg.useHtfBias)
    probe("useHtfBias", "off", "HTF-Bias aus", [](auto& c) { c.useHtfBias = false; });
  probe("useTrend", cfg.useTrend ? "off" : "on", cfg.useTrend ? "Trend-Filter aus" : "Trend-EMA einschalten",
        [&](auto& c) { c.useTrend = !cfg.useTrend; });
  probe("oppositeExit", cfg.oppositeExit ? "off" : "on", cfg.oppositeExit ? "Gegenkreuz-Exit aus" : "Exit bei Gegenkreuz",
        [&](auto& c) { c.oppositeExit = !cfg.oppositeExit; });
  if (!cfg.useAdx)
    probe("useAdx", "on", "ADX-Filter an (weniger Chop)", [&](auto& c) {
      c.useAdx = true;
      c.adxMin = cfg.adxMin > 0 ? cfg.adxMin : 20;
    });
  if (!cfg.useFundingFilter) probe("useFundingFilter", "on", "Funding-Filter an", [](auto& c) { c.useFundingFilter = true; });
  return out;
}

// Small-account hints come first, and any surviving probe hint on the same field replaces them.
// Under 80 bars only those hints are returned.
TuneHints computeTuneHints(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev) {
  TuneHints hints = smallAccountHints(cfg);
  if (bars.size() < 80) return hints;
  // Over 10000 bars the probes run on the last 8000 only, while 9000 bars are used whole.
  const auto probeBars = bars.size() > 10000 ? bars.last(8000) : bars;
  const bool small = isSmallAccount(cfg);

  std::vector<TuneProbe> probes = tuneProbes(cfg);
  // Locked probes are removed before the runs are built, so probes[i] keeps matching results[i +
  // 1].
  std::erase_if(probes, [&](const TuneProbe& p) { return lockedField(cfg, p.field); });
  std::vector<StrategyConfig> runs{cfg};
  for (const auto& p : probes) runs.push_back(clampStop(p.cfg));
  const auto results = ev.stage(probeBars, runs, kScoringRun);

  const BacktestResult& base = results[0];
  const double baseScore = tuneScore(base, cfg.capital, small);
  std::map<std::string, double> gains;  // of the probe hints kept so far
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const TuneProbe& p = probes[i];
    const BacktestResult& r = results[i + 1];
    const double gain = tuneScore(r, cfg.capital, small) - baseScore;
    const std::string impact = impactOf(base, r, gain, baseScore);
    if (impact.empty()) continue;
    // Beyond a non-empty impact, a probe must raise the score, raise the win rate by more than 0.4
    // points, or add trades.
    if (gain <= 0 && !(r.winRate - base.winRate > 0.004) && r.nTrades <= base.nTrades) continue;
    // gains tracks probe hints only, so for a field probed twice the earlier hint stays unless the
    // later one has a strictly larger gain.
    if (auto it = gains.find(p.field); it != gains.end() && it->second >= gain) continue;
    gains[p.field] = gain;
    const std::string delta = deltaText(base, r);
    hints[p.field] = {p.dir, impact, delta.empty() ? p.label : p.label + " · " + delta};
  }
  return hints;
}

TuneHints computeTuneHints(const StrategyConfig& cfg, std::span<const Bar> bars) {
  Evaluator ev;
  return computeTuneHints(cfg, bars, ev);
}

}  // namespace lodrin
