/*
 * Builds fourteen strategy recipes from a summary of the trades the user marked, scores each by
 * how well the summary fits it, and ranks them. Each recipe function starts a Scorer at a base
 * score, adds points and German notes for the conditions that hold, and pairs the result with a
 * ConfigPatch. Most patches start from signalsOff, switch on one signal family with set
 * parameters, and derive some thresholds from the summary through clampRound. rankRecipes
 * stable-sorts by score, suggestFromMarks wraps that ranking with a headline note, and
 * recipesToTest picks the chosen recipe plus up to two more for the recipe test.
 */
#include "core/research/recipes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/json/json_number.h"
#include "core/text/fixed_point.h"

namespace lodrin {
namespace {

using S = StrategyConfig;

std::string fixed(double x, int decimals) { return formatFixed(x, decimals); }

// A share as whole percent (share × 100, halves up).
std::string wholePct(double share) {
  // Rounds half up: 0.625 gives 62.5 + 0.5 and prints "63". A non-finite result falls back to
  // printing the share itself.
  const double p = std::floor(share * 100 + 0.5);
  return std::isfinite(p) ? formatFixed(p, 0) : formatFixed(share, 0);
}

// A configuration number as the desk stores and prints it (1 → "1", 0.75 → "0.75").
std::string storedNumber(double x) { return jsonNumber(x).dump(); }

// Separates with newlines and adds none at the end; an empty list gives "".
std::string joinLines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) {
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

// Collects a recipe's score and notes in the order its rules are listed.
class Scorer {
 public:
  explicit Scorer(double base) : score_(base) {}
  // Points and note count only when the condition holds. An empty note adds points silently, and
  // points may be negative (cryptoAnn).
  void add(bool when, double points, std::string note = {}) {
    if (!when) return;
    score_ += points;
    if (!note.empty()) notes_.push_back(std::move(note));
  }
  // Adds text without changing the score; hasNotes counts these notes too.
  void note(std::string text) { notes_.push_back(std::move(text)); }
  bool hasNotes() const { return !notes_.empty(); }
  double score() const { return score_; }
  // Notes are joined by single spaces in the order they were added; the fallback is returned only
  // when none exist.
  std::string why(const char* fallback) const {
    if (notes_.empty()) return fallback;
    std::string out;
    for (const std::string& n : notes_) {
      if (!out.empty()) out += ' ';
      out += n;
    }
    return out;
  }

 private:
  double score_;
  std::vector<std::string> notes_;
};

// Score and text are read from the scorer at this moment, so later scorer calls do not reach the
// recipe.
Recipe make(const char* id, const char* section, const char* title, const char* family, const char* eq,
            std::string formula, const Scorer& sc, const char* fallback, ConfigPatch patch) {
  return Recipe{id, section, title, family, std::move(formula), eq, sc.score(), sc.why(fallback), std::move(patch)};
}

// Every entry switch is turned off first, then only the EMA crossover is turned on, in both
// directions.
ConfigPatch emaCross(double fast, double slow) {
  ConfigPatch p = signalsOff();
  p.set(&S::kind, "ema_cross").set(&S::useEma, true).set(&S::emaFast, fast).set(&S::emaSlow, slow);
  p.set(&S::emaCrossUp, true).set(&S::emaCrossDown, true);
  return p;
}

// Used by fib_ema and fib_map alike, so both recipes test the same configuration and differ only
// in score and text.
ConfigPatch fibPatch() {
  ConfigPatch p = signalsOff();
  p.set(&S::kind, "fib_ema").set(&S::useFib, true).set(&S::fibSwing, 5).set(&S::fibBuy, 61.8);
  p.set(&S::fibSell, 38.2).set(&S::fibTol, 4).set(&S::fibEma, 9).set(&S::fibExt, 134).set(&S::fibWide, true);
  p.set(&S::useTrend, true).set(&S::emaTrend, 50).set(&S::oppositeExit, true);
  return p;
}

// kind is "pa_qm" for every combination of the three pattern switches.
ConfigPatch paPatch(bool qm, bool fake, bool flip) {
  ConfigPatch p = signalsOff();
  p.set(&S::kind, "pa_qm").set(&S::usePa, true).set(&S::paSwing, 5).set(&S::paTol, 0.4);
  p.set(&S::paQm, qm).set(&S::paFake, fake).set(&S::paFlip, flip);
  return p;
}

Recipe twoMa(const MarkSummary& s) {
  // Scores run from the base 0.22 up to 0.92 when every rule fires.
  Scorer sc(0.22);
  sc.add(s.useEma, 0.28, "EMA-Kreuz ist aktiv — direkt das 10/30-Rezept.");
  sc.add(isTrendContext(s), 0.22, "ADX " + fixed(s.adx, 1) + ", RSI " + fixed(s.rsi, 1) + ": Trend, nicht Reversion.");
  sc.add(isMacdAligned(s), 0.12, "MACD-Hist der markierten Trades in Signalrichtung.");
  sc.add(!s.useWins, 0.08, "Verlierer: Buch-Stop Δ=2 % als Kandidat, Kreuz 10/30 statt sehr langsamer EMAs.");
  // Added only when no rule fired, which also keeps why() from falling back to the empty fallback.
  if (!sc.hasNotes()) sc.note("Klassisches Zwei-MA-Kreuz (T′=10, T=30) als Trendfolge.");
  if (s.tpPct > 0 && s.tpPct < 1.6)
    sc.note("Buch Δ=2 % Stop bleibt Kandidat — Desk-TP " + storedNumber(s.tpPct) +
            " % ist enger, SL wird nicht zwangsweise geweitet.");
  ConfigPatch p = emaCross(10, 30);
  p.set(&S::useTrend, false).set(&S::useAdx, false).set(&S::oppositeExit, true);
  // The stop patch is empty when take-profit is set below 1.6 (0.8 × 2) or the ATR stop is on, so
  // the stop is then left as it was; this matches the 1.6 in the note above.
  p.merge(percentStopPatch(s, 2));
  return make("two_ma", "§3.12", "Zwei gleitende Durchschnitte", "trend", "(322–323)",
              joinLines({"Long  wenn MA(T′) > MA(T)", "Short wenn MA(T′) < MA(T)",
                         "Stop  Long: P < (1−Δ)·P₁   Short: P > (1+Δ)·P₁", "T′=10, T=30, Δ=2 %"}),
              sc, "", std::move(p));
}

Recipe threeMa(const MarkSummary& s) {
  Scorer sc(0.16);
  // Needs ADX of at least 22 on top of a trend context.
  sc.add(isTrendContext(s) && s.adx >= 22, 0.28, "ADX " + fixed(s.adx, 1) + " — 3-MA (3/10/21) filtert Fehlsignale.");
  sc.add(!s.useWins, 0.22, "Viele Verlierer: gestaffelte MAs statt nur 2 Linien.");
  sc.add(s.useTrend || s.useEma, 0.12);
  ConfigPatch p = emaCross(3, 10);
  p.set(&S::useTrend, true).set(&S::emaTrend, 21).set(&S::useAdx, s.adx >= 16).set(&S::adxLen, 14);
  // The ADX filter is on only from 16, with a minimum of 70 % of the mean rounded into 12–28: ADX
  // 30 gives 21, ADX 45 gives 32, clamped to 28. Below 16 the filter is off and the minimum is 0.
  p.set(&S::adxMin, s.adx >= 16 ? clampRound(s.adx * 0.7, 12, 28) : 0.0).set(&S::oppositeExit, true);
  return make("three_ma", "§3.13", "Drei gleitende Durchschnitte", "trend", "(324)",
              joinLines({"Long  wenn MA(T₁) > MA(T₂) > MA(T₃)", "Exit  Long wenn MA(T₁) ≤ MA(T₂)",
                         "Short wenn MA(T₁) < MA(T₂) < MA(T₃)", "Exit  Short wenn MA(T₁) ≥ MA(T₂)",
                         "T₁=3, T₂=10, T₃=21"}),
              sc, "MA(3)>MA(10)>MA(21) als Long, inverse als Short. Exit wenn MA(3) MA(10) kreuzt.", std::move(p));
}

Recipe singleMa(const MarkSummary& s) {
  Scorer sc(0.12);
  sc.add(isTrendContext(s) && !s.useEma, 0.22, "Kein EMA-Kreuz aktiv — Preis gegen eine MA (T=30) reicht.");
  sc.add(s.useTrend, 0.1);
  // RSI within 8 points of 50 together with ADX of at least 16.
  sc.add(std::fabs(s.rsi - 50) < 8 && s.adx >= 16, 0.12,
         "RSI um 50 (" + fixed(s.rsi, 1) + ") passt zu Preis-über/unter-MA, nicht zu RSI-Bändern.");
  // Fast EMA 3 against slow 30, plus a trend EMA of 30.
  ConfigPatch p = emaCross(3, 30);
  p.set(&S::useTrend, true).set(&S::emaTrend, 30).set(&S::oppositeExit, true);
  return make("single_ma", "§3.11", "Eine gleitende Durchschnitt", "trend", "(321)",
              joinLines({"Long  / Short schließen  wenn P > MA(T)", "Short / Long schließen   wenn P < MA(T)"}), sc,
              "Long wenn P > MA(T), Short wenn P < MA(T). T=30.", std::move(p));
}

Recipe srPivot(const MarkSummary& s) {
  Scorer sc(0.1);
  sc.add(isHighVolTrend(s), 0.32,
         "Ø ATR " + fixed(s.atrPct, 2) + " % und ADX " + fixed(s.adx, 1) + " — Break am Kanal (Pivot-Analog).");
  sc.add(s.useDonchian, 0.2, "Donchian ist schon an — Desk-Nähe zu S/R.");
  ConfigPatch p = signalsOff();
  p.set(&S::kind, "donchian").set(&S::useDonchian, true).set(&S::donchianLen, 20).set(&S::oppositeExit, true);
  p.set(&S::useTrend, true).set(&S::emaTrend, 55).set(&S::useAdx, s.adx >= 14).set(&S::adxLen, 14);
  // On from ADX 14, with a minimum of 75 % of the mean rounded into 12–30: ADX 20 gives 15.
  p.set(&S::adxMin, s.adx >= 14 ? clampRound(s.adx * 0.75, 12, 30) : 0.0);
  return make("sr_pivot", "§3.14", "Support und Resistance", "breakout", "(325–328)",
              joinLines({"C = (P_H + P_L + P_C) / 3", "R = 2C − P_L    S = 2C − P_H", "Long  wenn P > C, Exit bei P ≥ R",
                         "Short wenn P < C, Exit bei P ≤ S"}),
              sc, "Pivot C=(PH+PL+PC)/3, R=2C−PL, S=2C−PH. Am Desk: Donchian als mechanisches S/R.", std::move(p));
}

Recipe futMom(const MarkSummary& s) {
  Scorer sc(0.18);
  sc.add(isMacdAligned(s), 0.3,
         "MACD-Hist " + fixed(s.macdHist, 1) + ", ADX " + fixed(s.adx, 1) + " — Trendfolge w ∝ sign(R)/σ.");
  sc.add(isTrendContext(s), 0.14);
  sc.add(s.useMacd, 0.1);
  sc.add(!s.useWins && s.adx < 20, 0.08, "Verlierer ohne Trendstärke: ADX-Filter aus dem Momentum-Rezept.");
  ConfigPatch p = signalsOff();
  p.set(&S::kind, "macd").set(&S::useMacd, true).set(&S::macdFast, 12).set(&S::macdSlow, 26).set(&S::macdSignal, 9);
  p.set(&S::useTrend, true).set(&S::emaTrend, 55).set(&S::useAdx, true).set(&S::adxLen, 14);
  // Winners take 75 % of the mean ADX, losers the mean plus 6, both rounded into 14–36: ADX 18
  // gives 14 for winners (13.5 rounded) and 24 for losers.
  p.set(&S::adxMin, clampRound(s.useWins ? s.adx * 0.75 : s.adx + 6, 14, 36));
  p.set(&S::useAtr, true).set(&S::oppositeExit, true);
  return make("fut_mom", "§10.4", "Trendfolge (Futures-Momentum)", "trend", "(474–475)",
              joinLines({"η_i = sign(R_i)", "w_i ∝ η_i / σ_i"}), sc,
              "Futures-Momentum: Long wenn η=sign(R)>0, Größe 1/σ. Am Desk: MACD-Kreuz + ADX.", std::move(p));
}

Recipe futContrarian(const MarkSummary& s) {
  Scorer sc(0.1);
  sc.add(hasReversionExtremes(s), 0.38,
         "Long-Ø RSI " + fixed(s.rsiL, 1) + ", Short-Ø RSI " + fixed(s.rsiS, 1) + " — Mean-Reversion (Loser kaufen).");
  sc.add(volumeConfirms(s), 0.16,
         "Gewinner-Volumen " + fixed(s.volWins, 0) + " > Verlierer " + fixed(s.volLoss, 0) +
             " — §10.3.1 Volumen als Overreaction-Filter.");
  sc.add(s.useRsi, 0.1);
  // The trade-count check keeps an empty summary from earning these points.
  sc.add(s.adx < 16 && s.n > 0, 0.08, "ADX nur " + fixed(s.adx, 1) + ": schwacher Trend, Reversion eher als Kreuz.");
  ConfigPatch p = signalsOff();
  p.set(&S::kind, "rsi_reversion").set(&S::useRsi, true).set(&S::rsiLen, 14);
  // Oversold sits 4 below the longs' mean RSI when there are longs, otherwise 30, kept in 18–40:
  // rsiL 25 gives 21. Overbought sits 4 above the shorts' mean, otherwise 70, kept in 60–82: rsiS
  // 80 gives 82.
  p.set(&S::rsiOversold, clampRound(s.nLong > 0 ? s.rsiL - 4 : 30, 18, 40));
  p.set(&S::rsiOverbought, clampRound(s.nShort > 0 ? s.rsiS + 4 : 70, 60, 82));
  p.set(&S::useTrend, false).set(&S::useAdx, false).set(&S::oppositeExit, true);
  return make("fut_contrarian", "§10.3", "Konträr / Mean-Reversion", "reversion", "(469–473)",
              joinLines({"R_m = Mittel der Returns", "w_i = −γ (R_i − R_m)", "Volumen-Filter v_i = ln(V_i / V′_i)"}), sc,
              "w = −γ(R − R_m): Winner short, Loser long. Am Desk: RSI-Bänder.", std::move(p));
}

Recipe lowVol(const MarkSummary& s) {
  Scorer sc(0.08);
  sc.add(isLowVol(s), 0.3,
         "Ø ATR " + fixed(s.atrPct, 2) + " % vom Preis — Low-Vol-Anomalie, ATR-Stop statt weitem %-Stop.");
  sc.add(s.useAtr, 0.08);
  sc.add(!s.useWins && s.atrPct >= 1.2, 0.12, "Verlierer bei hoher Vol: ATR-Stop und kleineres Risiko.");
  ConfigPatch p;
  // Without signalsOff this patch leaves the entry signals as they are and only adds the ATR stop
  // and an ADX filter. An active ATR stop keeps its multiple, raised to at least 1.5; otherwise
  // the multiple is 2.
  p.set(&S::useAtr, true).set(&S::atrLen, 14).set(&S::stopAtr, s.useAtr ? std::max(1.5, s.stopAtr) : 2.0);
  p.set(&S::useAdx, true).set(&S::adxLen, 14).set(&S::adxMin, 12);
  return make("low_vol", "§3.4", "Low-Volatility-Anomalie", "lowvol", "(270)",
              joinLines({"σ² = 1/(T−1) Σ (R − R̄)²", "Long niedriges σ, Short hohes σ", "T ≈ 126–252 Tage"}), sc,
              "Niedrig-Vol-Bücher schlagen Hoch-Vol. Am Desk: ATR-Stops, nicht Prozent.", std::move(p));
}

Recipe cryptoAnn(const MarkSummary& s) {
  Scorer sc(0.2);
  // Always added, so why() never uses the empty fallback.
  sc.note("§18: BTC hat keine Fundamentals — Input-Layer aus EMA, EMSD und RSI (Wilder: 30 / 70).");
  sc.add(s.useEma && s.useRsi, 0.16);
  sc.add(isTrendContext(s) && hasReversionExtremes(s), 0.18,
         "Markierte Trades mischen Trend und RSI-Extreme — EMA+RSI als Confluence.");
  sc.add(s.rsi >= 28 && s.rsi <= 72, 0.08);
  // The only rule that subtracts points.
  sc.add(s.useWins && !hasReversionExtremes(s) && isTrendContext(s), -0.06,
         "Reine Trend-Gewinner: RSI nur als weicher Filter (50-Linie), Bänder bleiben 30/70.");
  // Each length is checked on its own: the summary's fast EMA when above 1, else 10; its slow EMA
  // when above the fast one, else 30. Fast 1 with slow 20 gives 10/20.
  ConfigPatch p = emaCross(s.emaFast > 1 ? s.emaFast : 10, s.emaSlow > s.emaFast ? s.emaSlow : 30);
  p.set(&S::oppositeExit, true);
  // RSI bands of 30/70 only when the marked trades show RSI extremes; otherwise the RSI filter is
  // switched off.
  if (hasReversionExtremes(s))
    p.set(&S::useRsi, true).set(&S::rsiLen, 14).set(&S::rsiOversold, 30).set(&S::rsiOverbought, 70);
  else
    p.set(&S::useRsi, false);
  return make("crypto_ann", "§18.2", "BTC: EMA + RSI (ANN-Features)", "crypto", "(526–529)",
              joinLines({"RSI(t,τ) = ν₊ / (ν₊ + ν₋)", "ν₊ = Summe der Plus-Returns, ν₋ Minus",
                         "RSI > 0.7 overbought, < 0.3 oversold", "EMA(t,λ,τ) auf normalisierte Returns"}),
              sc, "", std::move(p));
}

Recipe vwapAdx(const MarkSummary& s) {
  Scorer sc(0.14);
  sc.add(s.adx >= 22, 0.24, "ADX " + fixed(s.adx, 1) + " — Filter ≥ 25 wie im VWAP+ADX-Setup.");
  // Only one VWAP-side rule can score: the short one is tried only when the long one does not
  // hold.
  if (s.aboveVwapShare >= 0.6 && s.nLong > 0)
    sc.add(true, 0.22, wholePct(s.aboveVwapShare) + " % der markierten Longs über VWAP (Fair Value).");
  else
    sc.add(s.nShort > 0 && s.shortBelowVwapShare >= 0.6, 0.18,
           "Shorts unter VWAP — Preis auf der richtigen Seite der Session.");
  sc.add(s.nLong > 0 && s.plusDi > s.minusDi, 0.12, "+DI " + fixed(s.plusDi, 1) + " > −DI " + fixed(s.minusDi, 1) + ".");
  sc.add(s.nShort > 0 && s.minusDi > s.plusDi, 0.1, "−DI führt bei Shorts.");
  sc.add(s.useVwap || s.useAdx, 0.1);
  sc.add(isTrendContext(s), 0.08);
  ConfigPatch p = signalsOff();
  p.set(&S::kind, "vwap_adx").set(&S::useVwap, true).set(&S::vwapLen, 0).set(&S::useAdx, true).set(&S::adxLen, 14);
  // Winners take the larger of 20 and 85 % of the mean ADX, losers the larger of 25 and the mean
  // plus 4, rounded into 18–35: ADX 30 gives 26 for winners (25.5 rounded) and 34 for losers.
  p.set(&S::adxMin, clampRound(s.useWins ? std::max(20.0, s.adx * 0.85) : std::max(25.0, s.adx + 4), 18, 35));
  p.set(&S::useTrend, false).set(&S::oppositeExit, true);
  return make("vwap_adx", "VWAP", "VWAP + ADX", "trend", "ADX>25",
              joinLines({"VWAP = Σ (TP · V) / Σ V    TP = (H+L+C)/3", "Long  wenn P > VWAP und ADX(14) > 25",
                         "Short wenn P < VWAP und ADX(14) > 25", "Entry: VWAP-Kreuz oder ADX kreuzt 25 bei richtiger Seite",
                         "Stop jenseits des Swings, nur im starken Trend"}),
              sc, "Long nur P > VWAP und ADX > 25. Short invers. Session-VWAP (UTC) als Fair Value.", std::move(p));
}

Recipe vpCvd(const MarkSummary& s) {
  Scorer sc(0.12);
  sc.add(s.brokeVaShare >= 0.45, 0.28, wholePct(s.brokeVaShare) + " % der Trades als Break jenseits VAH/VAL.");
  sc.add(s.nLong > 0 && s.cvdSlope > 0, 0.2, "Long-CVD über der Signal-EMA — Buying Pressure bestätigt.");
  sc.add(s.nShort > 0 && s.cvdSlope < 0, 0.16, "Short-CVD unter der EMA — Selling Pressure.");
  sc.add(volumeConfirms(s), 0.14, "Gewinner mit höherem Volumen — echte Interest-Zone, keine Fake Breaks.");
  sc.add(isHighVolTrend(s), 0.1);
  sc.add(s.useVp || s.useCvd, 0.12);
  // Many entries inside the value area and no breaks beyond it.
  sc.add(s.inVaShare >= 0.7 && s.brokeVaShare == 0, 0.06,
         "Viele Entries in der Value Area — eher POC als Magnet, Breakout-Filter hilft.");
  ConfigPatch p = signalsOff();
  p.set(&S::kind, "vp_cvd").set(&S::useVp, true).set(&S::vpLookback, 0).set(&S::vpValueArea, 70);
  p.set(&S::useCvd, true).set(&S::cvdEma, 20).set(&S::useTrend, false).set(&S::useAdx, s.adx >= 18).set(&S::adxLen, 14);
  // On from ADX 18, with a minimum of 70 % of the mean rounded into 14–28.
  p.set(&S::adxMin, s.adx >= 18 ? clampRound(s.adx * 0.7, 14, 28) : 0.0).set(&S::oppositeExit, true);
  return make("vp_cvd", "VP", "Volume Profile + CVD", "orderflow", "VA 70%",
              joinLines({"POC = Preis mit max. Volumen", "VAH / VAL = Value Area (~70 % des Volumens um POC)",
                         "CVD_t = CVD_{t−1} + Δ    Δ = ((C−O)/(H−L)) · V", "Long  Close > VAH und CVD kreuzt EMA nach oben",
                         "Short Close < VAL und CVD kreuzt EMA nach unten", "Stop unter VAL / über VAH"}),
              sc, "POC + Value Area (70 %) als S/R. Entry in Breakout-Richtung nur mit CVD-Bestätigung.", std::move(p));
}

Recipe fibEma(const MarkSummary& s) {
  Scorer sc(0.13);
  sc.add(s.goldenShare >= 0.35, 0.3,
         wholePct(s.goldenShare) + " % der Entries in der Goldzone (50–78,6) — Pullback an Fib.");
  sc.add(s.aboveEma9Share >= 0.55 && s.nLong > 0, 0.18,
         wholePct(s.aboveEma9Share) + " % der Longs über EMA 9 (Grafik: Entry nur über 9 EMA).");
  sc.add(isTrendContext(s), 0.14, "ADX " + fixed(s.adx, 1) + " — Trend, Pullbacks statt Breakouts.");
  sc.add(s.useFib || s.useEma, 0.1);
  // fibLevel is a share from 0 to 1, printed as a percent.
  sc.add(s.fibLevel >= 0.5 && s.fibLevel <= 0.82 && s.nLong >= s.nShort, 0.12,
         "Ø Fib " + fixed(s.fibLevel * 100, 0) + " % — eher 61,8 / 78,6 als tiefer Dump.");
  return make("fib_ema", "Fib", "Fibonacci + EMA 9", "trend", "61.8+EMA9",
              joinLines({"Swing 0 = Low, 1 = High", "Long  Dreh an 61,8 (auch 50 / 78,6) und Close > EMA(9)",
                         "Short Dreh an 38,2 (auch 50 / 23,6) und Close < EMA(9)",
                         "Exit  Close kreuzt EMA(9) gegen die Position", "Trend-Filter EMA(50). Stop wenige Punkte unter Entry"}),
              sc, "Long wenn Preis an 61,8 dreht und über EMA 9 schließt. Exit unter EMA 9. Stop knapp unter Entry.",
              fibPatch());
}

Recipe fibMap(const MarkSummary& s) {
  Scorer sc(0.1);
  sc.add(s.goldenShare >= 0.25, 0.2, "Viele Entries an klassischen Fib-Marken — Level-Map statt reinem Kreuz.");
  sc.add(s.fibLevel > 0 && s.fibLevel < 0.4 && s.nShort > 0, 0.16,
         "Shorts um Fib " + fixed(s.fibLevel * 100, 0) + " % — Sell-Zone 38,2.");
  // Longs at a mean level of 0.55 or more.
  sc.add(s.nLong > 0 && s.fibLevel >= 0.55, 0.12, "Longs in der Buy-Zone 61,8 / Pivot 50.");
  sc.add(isHighVolTrend(s), 0.08, "Hohe ATR: Extensions 134 / 155 als Bull-Ziele, −34 / −55 als Bear-Ziele.");
  sc.add(s.useFib, 0.1);
  return make("fib_map", "Fib", "Fibonacci-Zonen & Pullbacks", "trend", "78.6–23.6",
              joinLines({"78,6  Weak Pullback = starker Trend", "61,8  Normal / LONG-Level", "50,0  Pivot",
                         "38,2  Stronger Pullback / SHORT-Level", "23,6  Strong Pullback = schwacher Trend",
                         "Bull-Ziele 134 % / 155 %   Bear-Ziele −34 % / −55 %"}),
              sc, "Long 61,8 · Pivot 50 · Short 38,2. Support 19,1 / Resistance 80,9. Ziele 134 / 155 bzw. −34 / −55.",
              fibPatch());
}

Recipe paQm(const MarkSummary& s) {
  Scorer sc(0.12);
  sc.add(s.qmShare >= 0.28, 0.32, wholePct(s.qmShare) + " % der Entries am QML/IQML-Retest — Quasimodo.");
  sc.add(s.nLong > 0 && s.nShort > 0, 0.1, "Long und Short: QM in beide Richtungen (QML short, IQML long).");
  sc.add(isTrendContext(s), 0.12, "ADX " + fixed(s.adx, 1) + " — Continuation-QM mit dem Trend.");
  sc.add(s.usePa, 0.1);
  sc.add(s.compress >= 0.35, 0.08, "Enge Range vor dem Retest — Late-Retest / Compression in die QML.");
  ConfigPatch p = paPatch(true, false, false);
  // The Quasimodo patch adds a trend EMA of 50; the fakeout recipe below switches trend off
  // instead.
  p.set(&S::useTrend, true).set(&S::emaTrend, 50).set(&S::oppositeExit, true);
  return make("pa_qm", "PA", "Quasimodo (QML)", "orderflow", "QML-Retest",
              joinLines({"Bearish QM: HH, danach LL unter dem vorherigen Low → QML = letztes High",
                         "Bullish IQM: LL, danach HH über dem vorherigen High → IQML = letztes Low",
                         "Short  Retest der QML von unten, Close lehnt ab (unter QML)",
                         "Long   Retest der IQML von oben, Close lehnt ab",
                         "Stop jenseits des LL / HH (Liquidity). Kein Lookahead: Pivot erst nach n Bars."}),
              sc, "HH dann LL → QML = letztes High. Short am Retest von unten. IQM invers: LL dann HH, Long am IQML.",
              std::move(p));
}

Recipe paFake(const MarkSummary& s) {
  Scorer sc(0.11);
  sc.add(s.fakeShare >= 0.28, 0.3, wholePct(s.fakeShare) + " % Fakeout / Stop-Hunt — Docht jenseits Swing, Close zurück.");
  sc.add(s.flipShare >= 0.2, 0.18, wholePct(s.flipShare) + " % am S/R-Flip (gebrochenes High = Support).");
  sc.add(s.compress >= 0.4, 0.16, "Compression " + wholePct(s.compress) + " % — CPLQ: enge Range, dann Liquidity-Grab.");
  sc.add(volumeConfirms(s), 0.1, "Gewinner mit Volumen — echter Stop-Hunt, kein leerer Docht.");
  sc.add(s.usePa, 0.08);
  ConfigPatch p = paPatch(false, true, true);
  p.set(&S::useTrend, false).set(&S::oppositeExit, true);
  return make("pa_fake", "PA", "Fakeout & Liquidity", "orderflow", "Sweep+Close",
              joinLines({"Fakeout V1 / MPL: Docht über Swing-High (unter Swing-Low), Close zurück → Short (Long)",
                         "S/R-Flip: Close bricht High → Level wird Support, Retest von oben = Long (invers Short)",
                         "Compression: Range 12 vs 48 Bars eng, dann Grab jenseits der Range (CPLQ)",
                         "2R/3-Drive/Can-Can: mehrere Tests desselben Levels, dann Fakeout"}),
              sc,
              "Fakeout V1: Bruch eines Swings, Close zurück. S/R-Flip: Level wechselt die Seite. MPL: Stop-Hunt dann Engulf.",
              std::move(p));
}

}  // namespace

// Built once on the first call; the returned reference stays valid for the rest of the program.
const BookRef& bookRef() {
  static const BookRef ref{"151 Trading Strategies", "Kakushadze & Serur", 2018, "3247865"};
  return ref;
}

// Same ids and same order as the list rankRecipes builds before sorting.
const std::vector<std::string>& recipeIds() {
  static const std::vector<std::string> ids{"two_ma",   "three_ma", "single_ma", "sr_pivot", "fut_mom",
                                            "fut_contrarian", "low_vol", "crypto_ann", "vwap_adx", "vp_cvd",
                                            "fib_ema", "fib_map", "pa_qm", "pa_fake"};
  return ids;
}

// With matches [a, b, c, d] and picked c the result is [c, a, b]; an unknown pick gives [a, b, c].
// No matches gives an empty list.
std::vector<Recipe> recipesToTest(std::span<const Recipe> matches, std::string_view picked) {
  std::vector<Recipe> out;
  if (matches.empty()) return out;
  const auto it = std::find_if(matches.begin(), matches.end(), [&](const Recipe& r) { return r.id == picked; });
  out.push_back(it == matches.end() ? matches.front() : *it);
  for (const Recipe& r : matches)
    if (out.size() < 3 && r.id != out.front().id) out.push_back(r);
  return out;
}

// Rounds half up, so 12.5 gives 13 and −2.5 gives −2. NaN returns lo, and infinities clamp to the
// nearer bound.
double clampRound(double x, double lo, double hi) {
  const double r = std::floor(x + 0.5);
  if (std::isnan(r)) return lo;
  return std::clamp(r, lo, hi);
}

// Only the nine entry-signal switches; trend, ADX, ATR and opposite-exit settings are untouched,
// and recipes set those themselves.
ConfigPatch signalsOff() {
  ConfigPatch p;
  for (bool S::*sw : {&S::useEma, &S::useRsi, &S::useDonchian, &S::useMacd, &S::useVwap, &S::useCvd, &S::useVp,
                      &S::useFib, &S::usePa})
    p.set(sw, false);
  return p;
}

ConfigPatch percentStopPatch(const MarkSummary& s, double d) {
  ConfigPatch p;
  // An empty patch changes nothing when merged. With d = 2, a take-profit of 1.5 returns it empty,
  // while an unset take-profit of 0 gets the percent stop.
  if ((s.tpPct > 0 && s.tpPct < 0.8 * d) || s.useAtr) return p;
  p.set(&S::useAtr, false).set(&S::stopAtr, d);
  return p;
}

std::vector<Recipe> rankRecipes(const MarkSummary& s) {
  std::vector<Recipe> out{twoMa(s),  threeMa(s),   singleMa(s), srPivot(s), futMom(s),
                          futContrarian(s), lowVol(s), cryptoAnn(s), vwapAdx(s), vpCvd(s),
                          fibEma(s), fibMap(s),    paQm(s),     paFake(s)};
  // Highest score first; stable sorting keeps the list order above for equal scores.
  std::stable_sort(out.begin(), out.end(), [](const Recipe& a, const Recipe& b) { return a.score > b.score; });
  return out;
}

MarkSuggestion suggestFromMarks(std::span<const TradeFeatures> features, const StrategyConfig& cfg) {
  // No marked trades gives a single note and no matches.
  if (features.empty()) return {{"Keine Trades markiert."}, {}};
  const MarkSummary s = markSummary(features, cfg);
  MarkSuggestion out;
  out.matches = rankRecipes(s);
  // The headline names the winners as the goal when the summary uses winners, otherwise the losers
  // to avoid.
  if (s.useWins)
    out.notes.push_back(std::to_string(s.nWins) + " Gewinner als Ziel (Ø RSI " + fixed(s.rsi, 1) + ", ADX " +
                        fixed(s.adx, 1) + ", MACD-Hist " + fixed(s.macdHist, 1) + ").");
  else
    out.notes.push_back(std::to_string(s.nLoss) + " Verlierer meiden (Ø RSI " + fixed(s.rsi, 1) + ", ADX " +
                        fixed(s.adx, 1) + ").");
  return out;
}

}  // namespace lodrin
