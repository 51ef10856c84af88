import type { StrategyConfig } from './strategyConfig';
export type { StrategyConfig } from './strategyConfig';

/** One candle: open time in Unix seconds (UTC), prices in USDC, volume in BTC, funding as a fraction. */
export interface Bar {
  t: number;
  o: number;
  h: number;
  l: number;
  c: number;
  v: number;
  f: number;
}

/** The three base series of the registry. */
export type BaseSeries = '4h' | '5m' | '1m';

export interface Trade {
  id: string;
  side: 'long' | 'short';
  entryTime: number;
  exitTime: number;
  entry: number;
  exit: number;
  notional: number;
  margin: number;
  pnl: number;
  rMultiple: number;
  barsHeld: number;
  reason: string;
}

export interface EquityPoint {
  t: number;
  v: number;
}

export interface BacktestResult {
  name: string;
  equity: EquityPoint[];
  buyhold: EquityPoint[];
  trades: Trade[];
  initial: number;
  final: number;
  totalReturn: number;
  cagr: number;
  maxDd: number;
  sharpe: number;
  calmar: number;
  winRate: number;
  profitFactor: number;
  avgR: number;
  longPnl: number;
  shortPnl: number;
  longN: number;
  shortN: number;
  nTrades: number;
  nWins: number;
  nLosses: number;
  /** Bar time of the first entry the account could no longer carry; no trade opens after it. */
  exhaustedAt?: number | null;
}

export interface MonteCarloResult {
  nPaths: number;
  pProfit: number;
  pRuin: number;
  medianFinal: number;
  p5Final: number;
  medianDd: number;
  band: { i: number; p5: number; p50: number; p95: number }[];
  hist: { mid: number; share: number }[];
  verdict: 'robust' | 'maessig' | 'schwach' | string;
  blurb: string;
}

/**
 * Bars held by the engine worker, as the main thread sees them: the series itself stays in the
 * worker (the 1-minute series alone has 875,520 bars); screens need its size and span, research
 * calls name it by `handle`.
 */
export interface BarsInfo {
  handle: number;
  length: number;
  /** Open time of the first and last bar, 0 when empty. */
  first: number;
  last: number;
  timeframe: string;
  /** Bars of a window's warm-up lead at the start (barsForConfig); they are not traded or measured. */
  lead?: number;
}

/** `barsForConfig`: the window cut with its warm-up lead, and the window itself. */
export interface WindowedBars {
  bars: BarsInfo;
  from: number;
  to: number;
}

export interface TimeframeInfo {
  id: string;
  seconds: number;
  label: string;
}

export interface SampleWindowInfo {
  id: string;
  label: string;
}

/** Advice for one configuration field: direction, how much it helped, a German note. */
export interface TuneHint {
  dir: 'up' | 'down' | 'on' | 'off';
  impact: 'high' | 'mid' | 'low';
  note: string;
}

export type TuneHintMap = Partial<Record<keyof StrategyConfig, TuneHint>>;

export interface LeverageInfo {
  liqDistancePct: number;
  /** German text of the liquidation distance ("19", "32,5", "1,265"). */
  formatLiqPct: string;
  safeStopPct: number;
}

export interface HaPresetInfo {
  id: string;
  label: string;
  hint: string;
}

export interface Preset {
  id: string;
  label: string;
  cfg: StrategyConfig;
}

/** Tables of the core that screens list (constant for the life of the page). */
export interface CoreTables {
  timeframes: TimeframeInfo[];
  sampleWindows: SampleWindowInfo[];
  presets: Preset[];
  haPresets: HaPresetInfo[];
  /** Text shown when haPreset names none of the Heikin-Ashi presets. */
  haCustomHint: string;
  /** The engine's signal families and filters, in the order of the add menu. */
  signalFamilies: SignalFamilyInfo[];
}

/** One row of the engine's family registry: what its switch does in a run. */
export interface SignalFamilyInfo {
  id: string;
  switch: keyof StrategyConfig;
  label: string;
  /** Its signal can start a setup (one of the families the engine trades). */
  trigger: boolean;
  /** It can veto a side or a whole bar. */
  gate: boolean;
  /** It can close a position (opposite exit or stop). */
  exit: boolean;
}

/** The chat parser's answer to one message. */
export interface StrategyTextResult {
  cfg: StrategyConfig;
  hit: boolean;
  reply: string;
}

export interface StrategyTextIntro {
  greeting: string;
  examples: string[];
}
