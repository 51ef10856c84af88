/*
 * Builds the candidate configurations that the searches try, and the key that tells them apart.
 * signalTemplates turns the 45 hand-picked templates and the catalog's signal patterns into
 * ConfigPatch closures. Each closure clears the signal switches, then sets a kind and fields.
 * variationPatches makes moves that each change one aspect, with values taken from cfg when the
 * list is built. configFingerprint uses Key to write the kind, each switched-on family with the
 * parameters listed for it, and the stop, exit, direction and leverage settings into one string;
 * the searches use it to skip configurations already tested.
 */
#include "core/research/candidates.h"

#include "core/catalog/catalog.h"
#include "core/catalog/signal_pattern.h"

#include "core/research/scores.h"
#include "core/research/tuning.h"
#include "core/text/exact_number.h"

namespace lodrin {
namespace {

using C = StrategyConfig;

// Sets only the EMA family. Both cross directions default to on, and a template passes up=true,
// down=false for a long-only cross such as 45/110.
void emaCross(C& c, double fast, double slow, bool up = true, bool down = true) {
  c.useEma = true;
  c.emaFast = fast;
  c.emaSlow = slow;
  c.emaCrossUp = up;
  c.emaCrossDown = down;
}

// The RSI length is always 14 here; only the two thresholds differ between templates.
void rsiLevels(C& c, double oversold, double overbought) {
  c.useRsi = true;
  c.rsiLen = 14;
  c.rsiOversold = oversold;
  c.rsiOverbought = overbought;
}

void trendEma(C& c, double len) {
  c.useTrend = true;
  c.emaTrend = len;
}

// A template's kind string and a function that writes its fields. The function also receives the
// user's configuration, so a few templates can read its timeframe or Heikin-Ashi lengths. Only
// captureless lambdas convert to this function pointer.
struct Template {
  const char* kind;
  void (*fields)(C& c, const C& cfg);
};

// The hand-picked templates 1–45, each after signalSwitchesOff and before oppositeExit true.
const Template kTemplates[] = {
    {"ema_cross", [](C& c, const C&) { emaCross(c, 8, 21); }},
    {"ema_cross", [](C& c, const C&) { emaCross(c, 10, 30); }},
    {"ema_cross", [](C& c, const C&) { emaCross(c, 13, 34); }},
    {"ema_cross", [](C& c, const C&) { emaCross(c, 21, 55); }},
    {"ema_cross", [](C& c, const C&) { emaCross(c, 45, 110, true, false); }},
    {"ema_cross", [](C& c, const C&) { emaCross(c, 3, 10), trendEma(c, 21); }},
    {"rsi_reversion", [](C& c, const C&) { rsiLevels(c, 30, 70); }},
    {"rsi_reversion", [](C& c, const C&) { rsiLevels(c, 25, 75); }},
    {"rsi_reversion", [](C& c, const C&) { rsiLevels(c, 20, 80); }},
    {"macd", [](C& c, const C&) { c.useMacd = true, c.macdFast = 12, c.macdSlow = 26, c.macdSignal = 9; }},
    {"donchian", [](C& c, const C&) { c.useDonchian = true, c.donchianLen = 20; }},
    {"vwap_adx", [](C& c, const C&) { c.useVwap = true, c.vwapLen = 0, c.useAdx = true, c.adxLen = 14, c.adxMin = 25; }},
    {"vp_cvd", [](C& c, const C&) { c.useVp = true, c.vpLookback = 0, c.vpValueArea = 70, c.useCvd = true, c.cvdEma = 20; }},
    {"fib_ema",
     [](C& c, const C&) {
       c.useFib = true, c.fibSwing = 5, c.fibBuy = 61.8, c.fibSell = 38.2, c.fibTol = 4, c.fibEma = 9, c.fibExt = 134;
       c.fibWide = true;
       trendEma(c, 50);
     }},
    {"fib_ema",
     [](C& c, const C&) {
       c.useFib = true, c.fibSwing = 5, c.fibBuy = 61.8, c.fibSell = 38.2, c.fibTol = 4, c.fibEma = 9, c.fibExt = 0;
       c.fibWide = false;
     }},
    {"pa_qm",
     [](C& c, const C&) {
       c.usePa = true, c.paSwing = 5, c.paTol = 0.4, c.paQm = true, c.paFake = false, c.paFlip = false;
       trendEma(c, 50);
     }},
    {"pa_qm", [](C& c, const C&) { c.usePa = true, c.paSwing = 5, c.paTol = 0.4, c.paQm = c.paFake = c.paFlip = true; }},
    {"pa_qm", [](C& c, const C&) { c.useChoch = true; }},
    {"pa_qm", [](C& c, const C&) { c.useBos = true; }},
    {"pa_qm", [](C& c, const C&) { c.useFvg = true; }},
    {"pa_qm", [](C& c, const C&) { c.useBreaker = true; }},
    {"macd", [](C& c, const C&) { c.useDiv = true; }},
    {"pa_qm", [](C& c, const C&) { c.useChoch = c.useFvg = true; }},
    {"pa_qm", [](C& c, const C&) { c.useBos = c.useFvg = true; }},
    {"pa_qm", [](C& c, const C&) { c.useChoch = c.useBreaker = true; }},
    {"pa_qm", [](C& c, const C&) { c.useSweep = true, c.sweepTol = 0.15, c.useChoch = true; }},
    {"ema_cross", [](C& c, const C&) { emaCross(c, 8, 21), c.useRvol = true, c.rvolLen = 20, c.rvolMin = 1.5; }},
    {"ema_cross",
     [](C& c, const C&) {
       emaCross(c, 21, 55);
       c.useRegime = true, c.regimeAdx = 22;
       rsiLevels(c, 30, 70);
     }},
    {"ema_cross",
     [](C& c, const C&) {
       emaCross(c, 8, 21);
       c.useBe = true, c.bePct = 0.35, c.usePartial = true, c.partialPct = 50, c.partialAt = 0.45;
     }},
    {"ema_cross", [](C& c, const C&) { c.useChoch = true, trendEma(c, 50); }},
    {"ema_cross", [](C& c, const C&) { c.useFvg = true, emaCross(c, 8, 21); }},
    {"ema_cross",
     [](C& c, const C& cfg) {
       emaCross(c, 8, 21);
       // 4h, 1d and 1w charts take a daily bias and every other timeframe a 4h one. For example, a
       // "1h" config gets htfTimeframe "4h" and a "4h" config gets "1d".
       const bool slow = cfg.timeframe == "4h" || cfg.timeframe == "1d" || cfg.timeframe == "1w";
       c.useHtfBias = true, c.htfTimeframe = slow ? "1d" : "4h", c.htfMode = "ema", c.htfEma = 50;
     }},
    {"pa_qm",
     [](C& c, const C& cfg) {
       c.useChoch = true;
       // Only 1m and 5m charts use a 1h structure bias; all others use 4h.
       const bool fast = cfg.timeframe == "1m" || cfg.timeframe == "5m";
       c.useHtfBias = true, c.htfTimeframe = fast ? "1h" : "4h", c.htfMode = "structure", c.htfEma = 50;
     }},
    {"ema_cross",
     [](C& c, const C& cfg) {
       c.useHa = true, c.haPreset = "maru_touch", c.haNoWickOpen = c.haFullBody = c.haCloseBeyond = true;
       c.haEntryMode = "ema_touch";
       // Keeps the user's EMA lengths when they are above 1 and otherwise falls back to 110 and
       // 21, so haEmaSignal 0 becomes 110.
       c.haEmaSignal = cfg.haEmaSignal > 1 ? cfg.haEmaSignal : 110;
       c.haEmaEntry = cfg.haEmaEntry > 1 ? cfg.haEmaEntry : 21;
       c.haWaitBars = 12;
     }},
    {"rsi_reversion", [](C& c, const C&) { c.useBb = true, c.bbLen = 20, c.bbStd = 2; }},
    {"donchian", [](C& c, const C&) { c.useSt = true, c.stPeriod = 10, c.stMult = 3; }},
    {"rsi_reversion", [](C& c, const C&) { c.useCci = true, c.cciLen = 20, c.cciBuy = -100, c.cciSell = 100; }},
    {"rsi_reversion", [](C& c, const C&) { c.useStoch = true, c.stochLen = 14, c.stochOs = 20, c.stochOb = 80; }},
    {"macd", [](C& c, const C&) { c.useWt = true; }},
    {"ema_cross", [](C& c, const C&) { c.usePriceEma = true, c.priceEmaLen = 21, c.emaExitPct = 0.4; }},
    {"ema_cross", [](C& c, const C&) { c.useEnsemble = true, c.ensEnter = 0.6, c.ensExit = 0.4; }},
    {"macd", [](C& c, const C&) { c.usePullback = true, rsiLevels(c, 40, 60), c.useMacd = true; }},
    {"donchian", [](C& c, const C&) { c.useAtrBreak = true, c.atrBreakMult = 1.6; }},
    {"vp_cvd", [](C& c, const C&) { c.useObv = true; }},
    {"ema_cross", [](C& c, const C&) { emaCross(c, 10, 30), c.useAdx = true, c.adxLen = 14, c.adxMin = 20; }},
};

// Appends "|name=value" parts in a fixed order; numbers exactly, so equal parts mean equal values.
class Key {
 public:
  Key& operator()(double x) {
    text_ += '|';
    text_ += exactKey(x);
    return *this;
  }
  // Booleans are written as a single digit after the separator.
  Key& operator()(bool b) {
    text_ += b ? "|1" : "|0";
    return *this;
  }
  Key& operator()(const std::string& s) {
    text_ += '|';
    text_ += std::to_string(s.size());  // length first, so no text can imitate a separator
    text_ += ':';
    text_ += s;
    return *this;
  }
  // Opens a tagged section, so the same values written under different families produce different
  // text.
  Key& part(const char* tag) {
    text_ += '#';
    text_ += tag;
    return *this;
  }
  // Moves the text out, so call it once after the last part; a second call would not return the
  // same text.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace

// Switches are cleared through pointers to members. Numeric parameters such as emaFast or rsiLen
// keep their values, so a template that turns a family on without setting them reads cfg's old
// values. Break-even, partial, higher-timeframe bias, funding filter and shortNeedsDownSlope are
// cleared here as well.
void signalSwitchesOff(StrategyConfig& c) {
  for (bool C::*sw :
       {&C::useEma, &C::useTrend, &C::useAdx, &C::useRsi, &C::useDonchian, &C::useMacd, &C::useVwap, &C::useCvd,
        &C::useVp, &C::useFib, &C::usePa, &C::useHa, &C::useBb, &C::useSt, &C::useCci, &C::useStoch, &C::useWt,
        &C::usePriceEma, &C::useEnsemble, &C::usePullback, &C::useAtrBreak, &C::useObv, &C::useFundingFilter,
        &C::useBos, &C::useChoch, &C::useFvg, &C::useBreaker, &C::useDiv, &C::useSweep, &C::useRvol, &C::useRegime,
        &C::useBe, &C::usePartial, &C::useHtfBias, &C::shortNeedsDownSlope})
    c.*sw = false;
}

std::vector<ConfigPatch> signalTemplates(const StrategyConfig& cfg) {
  std::vector<ConfigPatch> out;
  // The empty patch keeps cfg's own signals as the first candidate.
  out.push_back([](C&) {});
  for (const Template& t : kTemplates)
    out.push_back([t, cfg](C& c) {
      signalSwitchesOff(c);
      c.kind = t.kind;
      t.fields(c, cfg);
      c.oppositeExit = true;
    });
  // The catalog's signal patterns bring their own directions, exits and parameters.
  static const std::vector<SignalPattern> patterns = catalogPatterns(strategyCatalog()).patterns;
  for (const SignalPattern& pattern : patterns)
    out.push_back([&pattern](C& c) {
      signalSwitchesOff(c);
      // withSignalPattern takes the cleared config by value and returns the patched one, which
      // replaces c.
      c = withSignalPattern(std::move(c), pattern);
    });
  return out;
}

// Only the fields named below enter the key. A parameter of a switched-off family, or one not
// listed such as rsiLen, macdSignal or adxLen, leaves the key unchanged, so configs that differ
// only there count as one candidate.
std::string configFingerprint(const StrategyConfig& c) {
  Key k;
  k.part("kind")(c.kind);
  if (c.useEma) k.part("ema")(c.emaFast)(c.emaSlow)(c.emaCrossUp)(c.emaCrossDown);
  if (c.useRsi) k.part("rsi")(c.rsiOversold)(c.rsiOverbought);
  if (c.useMacd) k.part("macd")(c.macdFast)(c.macdSlow);
  if (c.useDonchian) k.part("don")(c.donchianLen);
  if (c.useVwap) k.part("vwap")(c.vwapLen);
  if (c.useVp) k.part("vp")(c.vpValueArea);
  if (c.useCvd) k.part("cvd")(c.cvdEma);
  if (c.useFib) k.part("fib")(c.fibBuy)(c.fibSell)(c.fibEma)(c.fibWide);
  if (c.usePa) k.part("pa")(c.paQm)(c.paFake)(c.paFlip)(c.paSwing);
  if (c.useHa) k.part("ha")(c.haPreset)(c.haEmaSignal)(c.haEmaEntry)(c.haStopEma)(c.haBreakFirst);
  if (c.useBb) k.part("bb")(c.bbLen)(c.bbStd);
  if (c.useSt) k.part("st")(c.stPeriod)(c.stMult);
  if (c.useCci) k.part("cci")(c.cciLen)(c.cciBuy)(c.cciSell);
  if (c.useStoch) k.part("stoch")(c.stochLen)(c.stochOs);
  if (c.useWt) k.part("wt");
  if (c.usePriceEma) k.part("pema")(c.priceEmaLen)(c.emaExitPct);
  if (c.useEnsemble) k.part("ens")(c.ensEnter)(c.ensExit);
  if (c.usePullback) k.part("pull");
  if (c.useAtrBreak) k.part("atrb")(c.atrBreakMult);
  if (c.useObv) k.part("obv");
  if (c.useBos) k.part("bos");
  if (c.useChoch) k.part("choch");
  if (c.useFvg) k.part("fvg");
  if (c.useBreaker) k.part("brk");
  if (c.useDiv) k.part("div");
  if (c.useSweep) k.part("sweep")(c.sweepTol);
  if (c.useRvol) k.part("rvol")(c.rvolLen)(c.rvolMin);
  if (c.useRegime) k.part("regime")(c.regimeAdx);
  if (c.useBe) k.part("be")(c.bePct);
  if (c.usePartial) k.part("partial")(c.partialPct)(c.partialAt);
  if (c.useHtfBias) k.part("htf")(c.htfTimeframe)(c.htfMode)(c.htfEma);
  if (c.useTrend) k.part("trend")(c.emaTrend);
  if (c.useAdx) k.part("adx")(c.adxMin);
  // The stop, exit, direction and leverage sections are written for every config, whatever
  // switches are on.
  k.part("stop")(c.useAtr)(c.stopAtr);
  k.part("exit")(c.tpPct)(c.cooldownBars)(c.timeStopBars)(c.trailAtr);
  k.part("dir")(c.allowLong)(c.allowShort)(c.oppositeExit);
  k.part("lev")(c.leverage);
  return k.take();
}

// Each patch changes one aspect and captures its values from cfg now, not from the config it is
// later applied to.
std::vector<ConfigPatch> variationPatches(const StrategyConfig& cfg) {
  std::vector<ConfigPatch> out;
  // A stop of 0 or below is treated as 1.5 for the scaled values.
  const double s = cfg.stopAtr > 0 ? cfg.stopAtr : 1.5;
  // Example: stopAtr 2 with useAtr gives 1.6, 2, 2.4 and 2.2. These pass through positiveSet, and
  // one patch is made per value it returns.
  const double stops[] = {s * 0.8, s, s * 1.2, cfg.useAtr ? 2.2 : 1.2};
  for (double v : positiveSet(stops)) out.push_back([v](C& c) { c.stopAtr = v; });
  // Example: tpPct 1 gives 1, 0.7, 1.25, 0.75 and 1.2; tpPct 0 gives 0, 0.55, 0.25, 0.75 and 1.2.
  const double tps[] = {cfg.tpPct, cfg.tpPct > 0 ? cfg.tpPct * 0.7 : 0.55, cfg.tpPct + 0.25, 0.75, 1.2};
  for (double v : positiveSet(tps)) out.push_back([v](C& c) { c.tpPct = v; });
  for (double v : {0.0, 3.0, 6.0}) out.push_back([v](C& c) { c.cooldownBars = v; });
  out.push_back([](C& c) { c.trailAtr = 0; });
  out.push_back([](C& c) { c.trailAtr = 1.2, c.trailArmAtr = 1.5; });
  // Uses cfg's oppositeExit as it was when the list was built, so on a config whose value already
  // differs it sets a fixed value rather than toggling.
  out.push_back([on = cfg.oppositeExit](C& c) { c.oppositeExit = !on; });
  // Reuses cfg's trend length when it is above 5, otherwise 55.
  out.push_back([len = cfg.emaTrend > 5 ? cfg.emaTrend : 55](C& c) { trendEma(c, len); });
  out.push_back([](C& c) { c.useTrend = false; });
  out.push_back([](C& c) { c.useAdx = true, c.adxLen = 14, c.adxMin = 20; });
  out.push_back([](C& c) { c.useAdx = false; });
  // EMA moves are offered only when cfg has the EMA cross on; the Heikin-Ashi moves below likewise
  // only with useHa.
  if (cfg.useEma) {
    // Lowers the fast length by 3 but not below 3: 8 becomes 5, and 5 becomes 3.
    out.push_back([fast = std::max(3.0, cfg.emaFast - 3)](C& c) { c.emaFast = fast; });
    // Example: 8/21 becomes 13/29.
    out.push_back([fast = cfg.emaFast + 5, slow = cfg.emaSlow + 8](C& c) { c.emaFast = fast, c.emaSlow = slow; });
    out.push_back([](C& c) { emaCross(c, 21, 55); });
    out.push_back([](C& c) { trendEma(c, 200); });
  }
  if (cfg.useHa) {
    out.push_back([](C& c) { c.haEmaSignal = 34, c.haEmaEntry = 8; });
    out.push_back([](C& c) { c.haEmaSignal = 110, c.haEmaEntry = 21; });
    out.push_back([](C& c) { c.haBreakFirst = true; });
    out.push_back([](C& c) { c.haBreakFirst = false; });
  }
  return out;
}

}  // namespace lodrin
