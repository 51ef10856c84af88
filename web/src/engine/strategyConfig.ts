// The configuration record exactly as the core stores it (field names are the stored format).
export interface StrategyConfig {
  // Identity and window
  name: string;
  kind: string;
  timeframe: string;
  sampleWindow: string;
  sampleFrom: string;
  sampleTo: string;
  haPreset: string;

  // Direction
  allowLong: boolean;
  allowShort: boolean;
  shortNeedsDownSlope: boolean;
  slopeLookback: number;

  // Trend and gate filters
  useTrend: boolean;
  emaTrend: number;
  useAdx: boolean;
  adxLen: number;
  adxMin: number;
  useHtfBias: boolean;
  htfTimeframe: string;
  htfMode: string;
  htfEma: number;
  useFundingFilter: boolean;
  fundingMax: number;
  useRegime: boolean;
  regimeAdx: number;

  // Signal families
  useEma: boolean;
  emaFast: number;
  emaSlow: number;
  emaCrossUp: boolean;
  emaCrossDown: boolean;
  useRsi: boolean;
  rsiLen: number;
  rsiOversold: number;
  rsiOverbought: number;
  useDonchian: boolean;
  donchianLen: number;
  useMacd: boolean;
  macdFast: number;
  macdSlow: number;
  macdSignal: number;
  useVwap: boolean;
  vwapLen: number;
  useCvd: boolean;
  cvdEma: number;
  useVp: boolean;
  vpLookback: number;
  vpValueArea: number;
  useFib: boolean;
  fibSwing: number;
  fibBuy: number;
  fibSell: number;
  fibTol: number;
  fibEma: number;
  fibExt: number;
  fibWide: boolean;
  usePa: boolean;
  paSwing: number;
  paTol: number;
  paQm: boolean;
  paFake: boolean;
  paFlip: boolean;
  useBb: boolean;
  bbLen: number;
  bbStd: number;
  useSt: boolean;
  stPeriod: number;
  stMult: number;
  useCci: boolean;
  cciLen: number;
  cciBuy: number;
  cciSell: number;
  useStoch: boolean;
  stochLen: number;
  stochOs: number;
  stochOb: number;
  useWt: boolean;
  usePriceEma: boolean;
  priceEmaLen: number;
  emaExitPct: number;
  useEnsemble: boolean;
  ensEnter: number;
  ensExit: number;
  usePullback: boolean;
  useAtrBreak: boolean;
  atrBreakMult: number;
  useObv: boolean;
  useBos: boolean;
  useChoch: boolean;
  useFvg: boolean;
  useBreaker: boolean;
  useDiv: boolean;
  useSweep: boolean;
  sweepTol: number;
  useRvol: boolean;
  rvolLen: number;
  rvolMin: number;

  // Heikin-Ashi setup and entry
  useHa: boolean;
  haEmaSignal: number;
  haEmaEntry: number;
  haNoWickOpen: boolean;
  haFullBody: boolean;
  haCloseBeyond: boolean;
  haEntryMode: string;
  haWaitBars: number;
  haStopEma: number;
  haBreakFirst: boolean;

  // Exits
  useAtr: boolean;
  atrLen: number;
  stopAtr: number;
  tpAtr: number;
  tpPct: number;
  trailAtr: number;
  trailArmAtr: number;
  timeStopBars: number;
  oppositeExit: boolean;
  useBe: boolean;
  bePct: number;
  usePartial: boolean;
  partialPct: number;
  partialAt: number;
  cooldownBars: number;

  // Risk and sizing
  capital: number;
  riskPct: number;
  longRiskMult: number;
  shortRiskMult: number;
  leverage: number;
  sizeByLeverage: boolean;
  ddThrottle: number;
  ddRiskMult: number;

  // Costs
  feePct: number;
  slipBps: number;
  feeBps?: number | null;

  // Locks and goals
  lockCapital: boolean;
  lockLeverage: boolean;
  lockStop: boolean;
  lockTp: boolean;
  targetWinRate: number;
  targetWins: number;
  targetLosses: number;

}
