/*
 * Holds the learning cards of the panel and the strategy patch behind each card. learnRecipes
 * builds six cards once, as a function-local static that the language initialises once even under
 * concurrent first calls, and returns the same vector by reference on every call. learnRecipePatch
 * maps a card id to a ConfigPatch that switches off ten signal families and then sets up the
 * card's own. Four branches cover the six ids: fib_map reuses the fib_ema setup, and pa_fake keeps
 * the pa_qm kind with other pattern switches.
 */
#include "core/research/learn_recipes.h"

namespace lodrin {

const std::vector<LearnRecipe>& learnRecipes() {
  // Each card holds its id (the key learnRecipePatch matches), a category line, a title, an intro,
  // four rule lines and three key points, all German display text.
  static const std::vector<LearnRecipe> cards{
      {"vwap_adx",
       "Lernen · Trend",
       "VWAP + ADX",
       "Der VWAP zeigt den fairen Preis des Tages, der ADX die Stärke des Trends. Gehandelt wird nur, wenn beide "
       "dieselbe Seite zeigen.",
       {"VWAP = volumengewichteter Durchschnittspreis der UTC-Session; er startet jeden Tag um 00:00 UTC neu.",
        "ADX(14) unter 20 heißt Range, über 25 Trend — dazwischen abwarten.",
        "Long nur über dem VWAP mit ADX > 25, Short invers unter dem VWAP mit ADX > 25.",
        "Einstieg beim VWAP-Kreuz oder wenn der ADX die 25 kreuzt; Stop hinter dem letzten Swing."},
       {"Long-Setup: Preis über VWAP und ADX über 25.", "Short-Setup: Preis unter VWAP und ADX über 25.",
        "Schwacher Trend (ADX unter 20): kein Trade."}},
      {"vp_cvd",
       "Lernen · Orderflow",
       "Volume Profile + CVD",
       "Das Volume Profile zeigt, wo gehandelt wurde, das CVD, wer drückt. Zusammen trennen sie echte Ausbrüche von "
       "falschen.",
       {"POC = Preis mit dem meisten Volumen; die Value Area umfasst 70 % des Volumens um den POC.",
        "CVD = Kaufvolumen minus Verkaufsvolumen, aus dem Kerzenkörper angenähert und aufsummiert.",
        "Schlüssel-Level (POC, VAH, VAL) markieren und nur handeln, wenn das CVD die Richtung bestätigt.",
        "Einstieg beim Bruch über VAH (Long) oder unter VAL (Short); Stop jenseits der Value Area."},
       {"POC und Value Area sind die echten Support- und Resistance-Zonen.",
        "Das CVD bestätigt den Kauf- oder Verkaufsdruck hinter einer Bewegung.",
        "Profil plus Delta filtert Fake-Breaks heraus."}},
      {"fib_ema",
       "Lernen · Pullback",
       "Fibonacci + EMA 9",
       "Fibonacci zeigt die Zone, in der ein Pullback dreht, die EMA 9 den kurzfristigen Trend. Einstieg erst, wenn "
       "beide passen.",
       {"Long, wenn der Preis an 61,8 dreht (auch 50 / 78,6) und über der EMA 9 schließt.",
        "Gewinn mitnehmen, sobald der Preis unter die EMA 9 fällt.",
        "Stop wenige Punkte unter dem Entry oder unter dem Swing-Low.",
        "EMA 50 und EMA 200 geben die Trendrichtung vor: Longs nur darüber, Shorts nur darunter."},
       {"Kein Einstieg unter der EMA 9 — auch nicht an der 61,8.",
        "Ausstieg unter der EMA 9 statt an einem fernen Ziel.",
        "Die Goldzone 50–78,6 ist der Ort für Pullback-Entries im Trend."}},
      {"fib_map",
       "Lernen · Zonen",
       "Fib-Pullbacks & Level-Map",
       "Die Tiefe eines Pullbacks verrät die Stärke des Trends. Eine feste Level-Map ordnet Kauf-, Pivot- und "
       "Verkaufszonen.",
       {"78,6 = flacher Pullback (starker Trend), 61,8 und 50 = normal, 38,2 = tiefer, 23,6 = tiefer Pullback "
        "(Trend bricht).",
        "Long-Level 61,8, Pivot 50, Short-Level 38,2; Support 19,1, Resistance 80,9.",
        "Bull-Ziele 134 % und 155 %, Bear-Ziele −34 % und −55 % der Swing-Range.",
        "Unter 38,2 nicht mehr hinterherkaufen."},
       {"Dieselben Level dienen als Kauf-, Pivot- und Verkaufszone.",
        "Extensions 134 / 155 statt eines festen Prozent-Ziels, wenn keins gesetzt ist.",
        "Je tiefer der Pullback, desto schwächer der Trend."}},
      {"pa_qm",
       "Lernen · Price Action",
       "Quasimodo (QML)",
       "Der Quasimodo ist ein Strukturbruch: erst ein höheres Hoch, dann ein tieferes Tief. Das letzte Hoch davor wird "
       "zur Verkaufszone.",
       {"Struktur: HH, danach ein LL unter dem vorherigen Low — die QML ist das letzte High vor dem Bruch.",
        "Short beim schnellen Retest der QML von unten, der Close bleibt unter der Linie.",
        "Invertierter QM: LL, danach HH — die IQML ist das letzte Low, Long beim Retest von oben.",
        "Als Fortsetzungsmuster mit dem Trend handeln; Stop jenseits der geholten Liquidität."},
       {"QML short, IQML long — das Muster gilt in beide Richtungen.",
        "Ein Pivot ist erst nach n Bars bestätigt: kein Lookahead.",
        "Der Retest muss ablehnen — ein Close jenseits der Linie entwertet das Setup."}},
      {"pa_fake",
       "Lernen · Liquidity",
       "Fakeout & S/R-Flip",
       "Hinter jedem Swing liegen Stops. Wer sie abholt, dreht den Markt oft sofort — Fakeouts und S/R-Flips handeln "
       "genau diesen Moment.",
       {"Fakeout: Docht über das Swing-High (unter das Swing-Low), der Close kommt zurück in die Range.",
        "S/R-Flip: ein gebrochenes High wird Support und von oben getestet (invers für Shorts).",
        "Compression: eine enge Range, danach ein Liquidity-Grab jenseits der Range.",
        "Zwei oder drei Tests derselben Zone, dann ein Fakeout — der Einstieg gegen den Docht."},
       {"Docht jenseits des Swings plus Close zurück = Stop-Hunt.",
        "Gebrochenes High = Support, gebrochenes Low = Resistance.",
        "Enge Range plus Grab = Compression-Liquidity."}},
  };
  return cards;
}

ConfigPatch learnRecipePatch(std::string_view id) {
  using S = StrategyConfig;
  // set records a field value in the patch and returns the patch, which lets the calls chain; the
  // values take effect when the patch is applied to a config.
  ConfigPatch p;
  // Clears exactly these ten families; other switches such as useBb, useSt or useBos keep whatever
  // the config holds when the patch is applied.
  const auto off = [&] {
    for (bool S::*sw : {&S::useEma, &S::useRsi, &S::useDonchian, &S::useMacd, &S::useVwap, &S::useCvd, &S::useVp,
                        &S::useFib, &S::usePa, &S::useHa})
      p.set(sw, false);
  };
  if (id == "vwap_adx") {
    off();
    // An ADX minimum of 25 with length 14 mirrors the card's trend threshold; with the trend
    // filter off, only VWAP and ADX decide.
    p.set(&S::kind, "vwap_adx").set(&S::useVwap, true).set(&S::vwapLen, 0).set(&S::useAdx, true).set(&S::adxLen, 14);
    p.set(&S::adxMin, 25).set(&S::useTrend, false).set(&S::oppositeExit, true);
  } else if (id == "vp_cvd") {
    off();
    // A value area of 70 matches the card's 70 %; the trend filter is off, so profile and CVD
    // decide.
    p.set(&S::kind, "vp_cvd").set(&S::useVp, true).set(&S::vpLookback, 0).set(&S::vpValueArea, 70);
    p.set(&S::useCvd, true).set(&S::cvdEma, 20).set(&S::useTrend, false).set(&S::oppositeExit, true);
  } else if (id == "fib_ema" || id == "fib_map") {
    off();
    // Both Fibonacci cards load one setup: buy 61.8, sell 38.2, extension 134 and EMA 9 as on the
    // cards, a 50-EMA trend filter for the cards' trend rule, and ADX off.
    p.set(&S::kind, "fib_ema").set(&S::useFib, true).set(&S::fibSwing, 5).set(&S::fibBuy, 61.8).set(&S::fibSell, 38.2);
    p.set(&S::fibTol, 4).set(&S::fibEma, 9).set(&S::fibExt, 134).set(&S::fibWide, true).set(&S::useTrend, true);
    p.set(&S::emaTrend, 50).set(&S::useAdx, false).set(&S::oppositeExit, true);
  } else if (id == "pa_qm" || id == "pa_fake") {
    // pa_qm turns on paQm and the 50-EMA trend filter, while pa_fake turns on paFake and paFlip
    // with no trend filter and leaves emaTrend untouched; both keep kind pa_qm, swing 5 and
    // tolerance 0.4.
    const bool qm = id == "pa_qm";
    off();
    p.set(&S::kind, "pa_qm").set(&S::usePa, true).set(&S::paSwing, 5).set(&S::paTol, 0.4);
    p.set(&S::paQm, qm).set(&S::paFake, !qm).set(&S::paFlip, !qm).set(&S::useTrend, qm);
    if (qm) p.set(&S::emaTrend, 50);
    p.set(&S::useAdx, false).set(&S::oppositeExit, true);
  }
  // An id that matches no branch returns the patch with nothing set.
  return p;
}

}  // namespace lodrin
