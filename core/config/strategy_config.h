/*
 * Defines the strategy record with a default for every field, and forEachField, the single list of
 * its fields under their stored names. ConfigPatch finds fields by comparing strings against this
 * list and checks value types against the member types it yields. The record itself checks no
 * values: any string and any number can be stored. Numeric settings are all double, even whole
 * lengths, because a patch value can only be bool, double or string.
 */
#pragma once
#include <optional>
#include <string>

namespace lodrin {

// The one record that describes a strategy and its backtest. A default-constructed record
// holds the base values (`baseConfig`). Field names are the stored format: do not rename.
struct StrategyConfig {
  // Identity and window
  std::string name = "V1 EMA-Cross";
  // A plain string with no check here. A patch may put any text in it.
  std::string kind = "ema_cross";
  std::string timeframe = "4h";
  std::string sampleWindow = "all";
  // sampleFrom and sampleTo are empty in a default record. They are the only string fields without
  // a default text.
  std::string sampleFrom;
  std::string sampleTo;
  std::string haPreset = "custom";

  // Direction
  bool allowLong = true;
  bool allowShort = true;
  bool shortNeedsDownSlope = false;
  // A count held as double, like every numeric field of the record. An int member would match no
  // alternative of PatchValue, so setByName would reject it and applyTo would skip it.
  double slopeLookback = 20;

  // Trend and gate filters
  bool useTrend = true;
  // The default matches VaultRow's emaTrend default of 200. Vault rows also share the defaults 21
  // and 55 for the EMA pair and 30 and 70 for the RSI levels.
  double emaTrend = 200;
  bool useAdx = false;
  double adxLen = 14;
  double adxMin = 0;
  bool useHtfBias = false;
  // Its default of "4h" is the same as the default of timeframe.
  std::string htfTimeframe = "4h";
  std::string htfMode = "ema";
  double htfEma = 50;
  bool useFundingFilter = false;
  double fundingMax = 0.03;
  bool useRegime = false;
  double regimeAdx = 22;

  // Signal families
  bool useEma = true;
  double emaFast = 21;
  // With the defaults, the slow length of 55 is above the fast length of 21.
  double emaSlow = 55;
  bool emaCrossUp = true;
  bool emaCrossDown = true;
  bool useRsi = false;
  double rsiLen = 14;
  double rsiOversold = 30;
  double rsiOverbought = 70;
  bool useDonchian = false;
  double donchianLen = 20;
  bool useMacd = false;
  double macdFast = 12;
  double macdSlow = 26;
  double macdSignal = 9;
  bool useVwap = false;
  double vwapLen = 0;
  bool useCvd = false;
  double cvdEma = 20;
  bool useVp = false;
  double vpLookback = 0;
  double vpValueArea = 70;
  bool useFib = false;
  double fibSwing = 5;
  double fibBuy = 61.8;
  double fibSell = 38.2;
  double fibTol = 4;
  double fibEma = 9;
  double fibExt = 134;
  bool fibWide = true;
  bool usePa = false;
  double paSwing = 5;
  double paTol = 0.4;
  bool paQm = true;
  bool paFake = true;
  bool paFlip = true;
  bool useBb = false;
  double bbLen = 20;
  double bbStd = 2;
  bool useSt = false;
  double stPeriod = 10;
  double stMult = 3;
  bool useCci = false;
  double cciLen = 20;
  // cciBuy defaults to a negative value and cciSell to a positive one. Nothing in the record stops
  // either sign.
  double cciBuy = -100;
  double cciSell = 100;
  bool useStoch = false;
  double stochLen = 14;
  double stochOs = 20;
  double stochOb = 80;
  bool useWt = false;
  bool usePriceEma = false;
  // Defaults to 800, a different value from emaTrend's 200. The two lengths are separate fields.
  double priceEmaLen = 800;
  double emaExitPct = 1;
  bool useEnsemble = false;
  double ensEnter = 0.5;
  double ensExit = 0.5;
  bool usePullback = false;
  bool useAtrBreak = false;
  double atrBreakMult = 2;
  bool useObv = false;
  bool useBos = false;
  bool useChoch = false;
  bool useFvg = false;
  bool useBreaker = false;
  bool useDiv = false;
  bool useSweep = false;
  double sweepTol = 0.15;
  bool useRvol = false;
  double rvolLen = 20;
  double rvolMin = 1.5;

  // Heikin-Ashi setup and entry
  bool useHa = false;
  double haEmaSignal = 110;
  double haEmaEntry = 21;
  bool haNoWickOpen = true;
  bool haFullBody = true;
  bool haCloseBeyond = true;
  // Held as free text. The record does not limit it to a set of modes.
  std::string haEntryMode = "ema_touch";
  double haWaitBars = 12;
  // haStopEma, vwapLen, vpLookback, tpAtr, tpPct, trailAtr, timeStopBars and cooldownBars all
  // default to 0.
  double haStopEma = 0;
  bool haBreakFirst = false;

  // Exits
  bool useAtr = true;
  double atrLen = 14;
  double stopAtr = 2.5;
  double tpAtr = 0;
  // Defaults to 0 here. VaultRow's tpPct defaults to 1.5.
  double tpPct = 0;
  double trailAtr = 0;
  double trailArmAtr = 2;
  double timeStopBars = 0;
  bool oppositeExit = true;
  bool useBe = false;
  double bePct = 0.4;
  bool usePartial = false;
  double partialPct = 50;
  double partialAt = 0.5;
  double cooldownBars = 0;

  // Risk and sizing
  double capital = 10000;
  double riskPct = 1;
  double longRiskMult = 1;
  double shortRiskMult = 1;
  double leverage = 5;
  bool sizeByLeverage = false;
  double ddThrottle = 18;
  double ddRiskMult = 0.6;

  // Costs
  double feePct = 0.0432;
  double slipBps = 1;
  // The only optional member: a default record holds no value for it, std::nullopt. ConfigPatch
  // cannot set it by name and never applies it.
  std::optional<double> feeBps;  // legacy; only the fee rule reads it

  // Locks and goals
  bool lockCapital = true;
  bool lockLeverage = true;
  bool lockStop = true;
  bool lockTp = true;
  double targetWinRate = 0;
  double targetWins = 0;
  double targetLosses = 0;

  // Compares every member in declaration order, feeBps included. Two records that differ only in
  // whether feeBps holds a value are unequal.
  friend bool operator==(const StrategyConfig&, const StrategyConfig&) = default;
};

// Calls visit(name, memberPointer) once for every field of StrategyConfig, in the order of the
// record, under its stored name. The member pointer is `std::string`, `bool`, `double` or (only
// for the legacy feeBps) `std::optional<double>` of StrategyConfig. Serialisation, field-wise
// comparison and reading loose records all walk this one list, so a new field is added here once.
template <class Visit>
constexpr void forEachField(Visit&& visit) {
  // Identity and window
  visit("name", &StrategyConfig::name);
  // Each string is spelled exactly as its member's identifier and is the key a patch stores. A
  // name changed here makes setByName reject the old name and leaves stored patches with that name
  // unapplied.
  visit("kind", &StrategyConfig::kind);
  visit("timeframe", &StrategyConfig::timeframe);
  visit("sampleWindow", &StrategyConfig::sampleWindow);
  visit("sampleFrom", &StrategyConfig::sampleFrom);
  visit("sampleTo", &StrategyConfig::sampleTo);
  visit("haPreset", &StrategyConfig::haPreset);

  // Direction
  visit("allowLong", &StrategyConfig::allowLong);
  visit("allowShort", &StrategyConfig::allowShort);
  visit("shortNeedsDownSlope", &StrategyConfig::shortNeedsDownSlope);
  // The order of the visit calls follows the record's declaration order, group by group.
  // Serialisation written from this list emits fields in this order.
  visit("slopeLookback", &StrategyConfig::slopeLookback);

  // Trend and gate filters
  visit("useTrend", &StrategyConfig::useTrend);
  visit("emaTrend", &StrategyConfig::emaTrend);
  visit("useAdx", &StrategyConfig::useAdx);
  visit("adxLen", &StrategyConfig::adxLen);
  visit("adxMin", &StrategyConfig::adxMin);
  visit("useHtfBias", &StrategyConfig::useHtfBias);
  visit("htfTimeframe", &StrategyConfig::htfTimeframe);
  visit("htfMode", &StrategyConfig::htfMode);
  visit("htfEma", &StrategyConfig::htfEma);
  visit("useFundingFilter", &StrategyConfig::useFundingFilter);
  visit("fundingMax", &StrategyConfig::fundingMax);
  visit("useRegime", &StrategyConfig::useRegime);
  visit("regimeAdx", &StrategyConfig::regimeAdx);

  // Signal families
  visit("useEma", &StrategyConfig::useEma);
  visit("emaFast", &StrategyConfig::emaFast);
  visit("emaSlow", &StrategyConfig::emaSlow);
  visit("emaCrossUp", &StrategyConfig::emaCrossUp);
  visit("emaCrossDown", &StrategyConfig::emaCrossDown);
  visit("useRsi", &StrategyConfig::useRsi);
  visit("rsiLen", &StrategyConfig::rsiLen);
  visit("rsiOversold", &StrategyConfig::rsiOversold);
  visit("rsiOverbought", &StrategyConfig::rsiOverbought);
  visit("useDonchian", &StrategyConfig::useDonchian);
  visit("donchianLen", &StrategyConfig::donchianLen);
  visit("useMacd", &StrategyConfig::useMacd);
  visit("macdFast", &StrategyConfig::macdFast);
  visit("macdSlow", &StrategyConfig::macdSlow);
  visit("macdSignal", &StrategyConfig::macdSignal);
  visit("useVwap", &StrategyConfig::useVwap);
  visit("vwapLen", &StrategyConfig::vwapLen);
  visit("useCvd", &StrategyConfig::useCvd);
  visit("cvdEma", &StrategyConfig::cvdEma);
  visit("useVp", &StrategyConfig::useVp);
  visit("vpLookback", &StrategyConfig::vpLookback);
  visit("vpValueArea", &StrategyConfig::vpValueArea);
  visit("useFib", &StrategyConfig::useFib);
  visit("fibSwing", &StrategyConfig::fibSwing);
  visit("fibBuy", &StrategyConfig::fibBuy);
  visit("fibSell", &StrategyConfig::fibSell);
  visit("fibTol", &StrategyConfig::fibTol);
  visit("fibEma", &StrategyConfig::fibEma);
  visit("fibExt", &StrategyConfig::fibExt);
  visit("fibWide", &StrategyConfig::fibWide);
  visit("usePa", &StrategyConfig::usePa);
  visit("paSwing", &StrategyConfig::paSwing);
  visit("paTol", &StrategyConfig::paTol);
  visit("paQm", &StrategyConfig::paQm);
  visit("paFake", &StrategyConfig::paFake);
  visit("paFlip", &StrategyConfig::paFlip);
  visit("useBb", &StrategyConfig::useBb);
  visit("bbLen", &StrategyConfig::bbLen);
  visit("bbStd", &StrategyConfig::bbStd);
  visit("useSt", &StrategyConfig::useSt);
  visit("stPeriod", &StrategyConfig::stPeriod);
  visit("stMult", &StrategyConfig::stMult);
  visit("useCci", &StrategyConfig::useCci);
  visit("cciLen", &StrategyConfig::cciLen);
  visit("cciBuy", &StrategyConfig::cciBuy);
  visit("cciSell", &StrategyConfig::cciSell);
  visit("useStoch", &StrategyConfig::useStoch);
  visit("stochLen", &StrategyConfig::stochLen);
  visit("stochOs", &StrategyConfig::stochOs);
  visit("stochOb", &StrategyConfig::stochOb);
  visit("useWt", &StrategyConfig::useWt);
  visit("usePriceEma", &StrategyConfig::usePriceEma);
  visit("priceEmaLen", &StrategyConfig::priceEmaLen);
  visit("emaExitPct", &StrategyConfig::emaExitPct);
  visit("useEnsemble", &StrategyConfig::useEnsemble);
  visit("ensEnter", &StrategyConfig::ensEnter);
  visit("ensExit", &StrategyConfig::ensExit);
  visit("usePullback", &StrategyConfig::usePullback);
  visit("useAtrBreak", &StrategyConfig::useAtrBreak);
  visit("atrBreakMult", &StrategyConfig::atrBreakMult);
  visit("useObv", &StrategyConfig::useObv);
  visit("useBos", &StrategyConfig::useBos);
  visit("useChoch", &StrategyConfig::useChoch);
  visit("useFvg", &StrategyConfig::useFvg);
  visit("useBreaker", &StrategyConfig::useBreaker);
  visit("useDiv", &StrategyConfig::useDiv);
  visit("useSweep", &StrategyConfig::useSweep);
  visit("sweepTol", &StrategyConfig::sweepTol);
  visit("useRvol", &StrategyConfig::useRvol);
  visit("rvolLen", &StrategyConfig::rvolLen);
  // Each family's switch comes before its parameters, as in the record.
  visit("rvolMin", &StrategyConfig::rvolMin);

  // Heikin-Ashi setup and entry
  visit("useHa", &StrategyConfig::useHa);
  visit("haEmaSignal", &StrategyConfig::haEmaSignal);
  visit("haEmaEntry", &StrategyConfig::haEmaEntry);
  visit("haNoWickOpen", &StrategyConfig::haNoWickOpen);
  visit("haFullBody", &StrategyConfig::haFullBody);
  visit("haCloseBeyond", &StrategyConfig::haCloseBeyond);
  visit("haEntryMode", &StrategyConfig::haEntryMode);
  visit("haWaitBars", &StrategyConfig::haWaitBars);
  visit("haStopEma", &StrategyConfig::haStopEma);
  visit("haBreakFirst", &StrategyConfig::haBreakFirst);

  // Exits
  visit("useAtr", &StrategyConfig::useAtr);
  visit("atrLen", &StrategyConfig::atrLen);
  visit("stopAtr", &StrategyConfig::stopAtr);
  visit("tpAtr", &StrategyConfig::tpAtr);
  visit("tpPct", &StrategyConfig::tpPct);
  visit("trailAtr", &StrategyConfig::trailAtr);
  visit("trailArmAtr", &StrategyConfig::trailArmAtr);
  visit("timeStopBars", &StrategyConfig::timeStopBars);
  visit("oppositeExit", &StrategyConfig::oppositeExit);
  visit("useBe", &StrategyConfig::useBe);
  visit("bePct", &StrategyConfig::bePct);
  visit("usePartial", &StrategyConfig::usePartial);
  visit("partialPct", &StrategyConfig::partialPct);
  visit("partialAt", &StrategyConfig::partialAt);
  visit("cooldownBars", &StrategyConfig::cooldownBars);

  // Risk and sizing
  visit("capital", &StrategyConfig::capital);
  visit("riskPct", &StrategyConfig::riskPct);
  visit("longRiskMult", &StrategyConfig::longRiskMult);
  visit("shortRiskMult", &StrategyConfig::shortRiskMult);
  visit("leverage", &StrategyConfig::leverage);
  visit("sizeByLeverage", &StrategyConfig::sizeByLeverage);
  visit("ddThrottle", &StrategyConfig::ddThrottle);
  visit("ddRiskMult", &StrategyConfig::ddRiskMult);

  // Costs
  visit("feePct", &StrategyConfig::feePct);
  visit("slipBps", &StrategyConfig::slipBps);
  // The one visit whose member pointer is std::optional<double>. Every visitor must compile for
  // that type, and ConfigPatch's visitors skip it through their if constexpr branches.
  visit("feeBps", &StrategyConfig::feeBps);

  // Locks and goals
  visit("lockCapital", &StrategyConfig::lockCapital);
  visit("lockLeverage", &StrategyConfig::lockLeverage);
  visit("lockStop", &StrategyConfig::lockStop);
  visit("lockTp", &StrategyConfig::lockTp);
  visit("targetWinRate", &StrategyConfig::targetWinRate);
  visit("targetWins", &StrategyConfig::targetWins);
  // The last of 138 visits. kStrategyConfigFieldCount below is the literal 138, so a new visit
  // means raising it by hand.
  visit("targetLosses", &StrategyConfig::targetLosses);
}

// Number of fields forEachField visits: the 137 fields plus the legacy feeBps.
inline constexpr int kStrategyConfigFieldCount = 138;

}  // namespace lodrin
