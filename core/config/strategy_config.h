#pragma once
#include <optional>
#include <string>

namespace lodrin {

// The one record that describes a strategy and its backtest. A default-constructed record
// holds the base values (`baseConfig`). Field names are the stored format: do not rename.
struct StrategyConfig {
  // Identity and window
  std::string name = "V1 EMA-Cross";
  std::string kind = "ema_cross";
  std::string timeframe = "4h";
  std::string sampleWindow = "all";
  std::string sampleFrom;
  std::string sampleTo;
  std::string haPreset = "custom";

  // Direction
  bool allowLong = true;
  bool allowShort = true;
  bool shortNeedsDownSlope = false;
  double slopeLookback = 20;

  // Trend and gate filters
  bool useTrend = true;
  double emaTrend = 200;
  bool useAdx = false;
  double adxLen = 14;
  double adxMin = 0;
  bool useHtfBias = false;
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
  double cciBuy = -100;
  double cciSell = 100;
  bool useStoch = false;
  double stochLen = 14;
  double stochOs = 20;
  double stochOb = 80;
  bool useWt = false;
  bool usePriceEma = false;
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
  std::string haEntryMode = "ema_touch";
  double haWaitBars = 12;
  double haStopEma = 0;
  bool haBreakFirst = false;

  // Exits
  bool useAtr = true;
  double atrLen = 14;
  double stopAtr = 2.5;
  double tpAtr = 0;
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
  std::optional<double> feeBps;  // legacy; only the fee rule reads it

  // Locks and goals
  bool lockCapital = true;
  bool lockLeverage = true;
  bool lockStop = true;
  bool lockTp = true;
  double targetWinRate = 0;
  double targetWins = 0;
  double targetLosses = 0;

  friend bool operator==(const StrategyConfig&, const StrategyConfig&) = default;
};

}  // namespace lodrin
