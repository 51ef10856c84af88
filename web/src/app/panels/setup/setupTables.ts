import type { SignalFamilyInfo, StrategyConfig } from '../../../engine/types';
import { coreRules } from '../../store';

// What the setup panel offers: the switchable indicators and rules with their titles, every number
// field with its label, declared bounds and lock, and the choices of its selects.

export type ConfigKey = keyof StrategyConfig;
export type NumberKey = { [K in ConfigKey]: StrategyConfig[K] extends number ? K : never }[ConfigKey];
export type BoolKey = { [K in ConfigKey]: StrategyConfig[K] extends boolean ? K : never }[ConfigKey];
export type LockKey = 'lockCapital' | 'lockLeverage' | 'lockStop' | 'lockTp';

export interface ListEntry {
  key: BoolKey;
  title: string;
}

/**
 * The indicators and filters, in the order of the add menu and the suggestion box, titled as the
 * engine's family registry names them.
 */
export function indicatorEntries(families: readonly SignalFamilyInfo[]): ListEntry[] {
  return families.map((f) => ({ key: f.switch as BoolKey, title: f.label }));
}

let shown: { families: readonly SignalFamilyInfo[]; entries: readonly ListEntry[] } | null = null;

/** The desk's indicator entries (the registry is read once per page). */
export function indicators(): readonly ListEntry[] {
  const families = coreRules().tables().signalFamilies;
  if (shown?.families !== families) shown = { families, entries: indicatorEntries(families) };
  return shown.entries;
}

/** The rule switches of the section "Regeln", in the order of their add menu. */
export const RULES: readonly ListEntry[] = [
  { key: 'allowLong', title: 'Long' },
  { key: 'allowShort', title: 'Short' },
  { key: 'shortNeedsDownSlope', title: 'Short nur Abwärtstrend' },
  { key: 'oppositeExit', title: 'Exit bei Gegenkreuz' },
  { key: 'useBe', title: 'Break-even' },
  { key: 'usePartial', title: 'Teilgewinn' },
];

/** Blocks of the "Indikatoren" section in screen order (differs from the menu order). */
export const BLOCK_ORDER: readonly BoolKey[] = [
  'useHa', 'useEma', 'useTrend', 'useHtfBias', 'useMacd', 'useRsi', 'useDonchian', 'useVwap', 'useVp', 'useCvd',
  'useFib', 'usePa', 'useAdx', 'useAtr', 'useBb', 'useSt', 'useCci', 'useStoch', 'useWt', 'usePriceEma',
  'useEnsemble', 'usePullback', 'useAtrBreak', 'useObv', 'useBos', 'useChoch', 'useFvg', 'useBreaker', 'useDiv',
  'useFundingFilter', 'useSweep', 'useRvol', 'useRegime',
];

export function titleOf(key: BoolKey): string {
  return indicators().find((e) => e.key === key)?.title ?? RULES.find((e) => e.key === key)?.title ?? key;
}

/** The range a field declares as usual. The field flags a value outside it but stores it. */
export interface Bounds {
  min?: number;
  max?: number;
  step?: number;
}

export interface FieldSpec extends Bounds {
  key: NumberKey;
  label: string;
  lock?: LockKey;
}

const f = (key: NumberKey, label: string, bounds: Bounds = {}, lock?: LockKey): FieldSpec => ({ key, label, ...bounds, lock });

/** Every number field of the panel by key. The stop field's label depends on the stop mode. */
export const FIELDS = {
  haEmaSignal: f('haEmaSignal', 'Signal-EMA', { min: 2 }),
  haEmaEntry: f('haEmaEntry', 'Entry-EMA', { min: 2 }),
  haStopEma: f('haStopEma', 'Stop-EMA (0 = ATR/%)', { min: 0 }),
  haWaitBars: f('haWaitBars', 'Warten (Bars)', { min: 1 }),
  emaFast: f('emaFast', 'EMA schnell', { min: 2 }),
  emaSlow: f('emaSlow', 'EMA langsam', { min: 3 }),
  emaTrend: f('emaTrend', 'EMA Trend', { min: 10 }),
  slopeLookback: f('slopeLookback', 'Slope Lookback', { min: 2 }),
  htfEma: f('htfEma', 'HTF-EMA', { min: 5 }),
  macdFast: f('macdFast', 'MACD schnell', { min: 2 }),
  macdSlow: f('macdSlow', 'MACD langsam', { min: 3 }),
  macdSignal: f('macdSignal', 'Signal', { min: 2 }),
  rsiLen: f('rsiLen', 'RSI Länge', { min: 2 }),
  rsiOversold: f('rsiOversold', 'Oversold', { min: 1, max: 50 }),
  rsiOverbought: f('rsiOverbought', 'Overbought', { min: 50, max: 99 }),
  donchianLen: f('donchianLen', 'Länge', { min: 5 }),
  vwapLen: f('vwapLen', 'Länge (0=Session)', { min: 0 }),
  vpLookback: f('vpLookback', 'Lookback (0=Session)', { min: 0 }),
  vpValueArea: f('vpValueArea', 'Value Area %', { min: 50, max: 90 }),
  cvdEma: f('cvdEma', 'CVD-EMA', { min: 2 }),
  fibSwing: f('fibSwing', 'Swing (Bars)', { min: 2, max: 20 }),
  fibEma: f('fibEma', 'EMA Bestätigung', { min: 2 }),
  fibBuy: f('fibBuy', 'Long-Level %', { min: 0, max: 100, step: 0.1 }),
  fibSell: f('fibSell', 'Short-Level %', { min: 0, max: 100, step: 0.1 }),
  fibTol: f('fibTol', 'Toleranz %-Pkt', { min: 1, max: 15, step: 0.5 }),
  fibExt: f('fibExt', 'Extension-Ziel %', { min: 0, max: 200 }),
  paSwing: f('paSwing', 'Swing (Bars)', { min: 2, max: 20 }),
  paTol: f('paTol', 'Zone % vom Preis', { min: 0.1, max: 3, step: 0.05 }),
  adxLen: f('adxLen', 'ADX Länge', { min: 2 }),
  adxMin: f('adxMin', 'ADX Minimum', { min: 0, max: 50 }),
  atrLen: f('atrLen', 'ATR Länge', { min: 2 }),
  bbLen: f('bbLen', 'Länge', { min: 5 }),
  bbStd: f('bbStd', 'Std-Abw.', { min: 0.5, max: 4, step: 0.5 }),
  stPeriod: f('stPeriod', 'ATR-Periode', { min: 2 }),
  stMult: f('stMult', 'Multiplikator', { min: 0.5, max: 8, step: 0.1 }),
  cciLen: f('cciLen', 'Länge', { min: 5 }),
  cciBuy: f('cciBuy', 'Long unter'),
  cciSell: f('cciSell', 'Short über'),
  stochLen: f('stochLen', 'Länge', { min: 5 }),
  stochOs: f('stochOs', '%K Oversold', { min: 1, max: 50 }),
  stochOb: f('stochOb', '%K Overbought', { min: 50, max: 99 }),
  priceEmaLen: f('priceEmaLen', 'EMA Länge', { min: 5 }),
  emaExitPct: f('emaExitPct', 'Exit-Puffer %', { min: 0, max: 10, step: 0.1 }),
  ensEnter: f('ensEnter', 'Einstieg Anteil', { min: 0.1, max: 1, step: 0.1 }),
  ensExit: f('ensExit', 'Exit Anteil', { min: 0, max: 1, step: 0.1 }),
  atrBreakMult: f('atrBreakMult', 'ΔClose / ATR', { min: 0.5, max: 6, step: 0.1 }),
  fundingMax: f('fundingMax', 'Max Funding %', { min: 0, max: 1, step: 0.005 }),
  sweepTol: f('sweepTol', 'Equal-High Toleranz %', { min: 0.02, max: 1.5, step: 0.05 }),
  rvolLen: f('rvolLen', 'SMA Länge', { min: 5, max: 100 }),
  rvolMin: f('rvolMin', 'Min RVOL', { min: 1, max: 5, step: 0.1 }),
  regimeAdx: f('regimeAdx', 'ADX Trend ab', { min: 10, max: 50 }),
  bePct: f('bePct', 'BE ab Gewinn %', { min: 0.05, max: 5, step: 0.05 }),
  partialPct: f('partialPct', 'Teil schließen %', { min: 10, max: 85, step: 5 }),
  partialAt: f('partialAt', 'Teil ab Gewinn %', { min: 0.05, max: 5, step: 0.05 }),
  stopAtr: f('stopAtr', 'Stop (ATR)', {}, 'lockStop'),
  tpAtr: f('tpAtr', 'Take-Profit (ATR, 0=aus)', { min: 0, step: 0.1 }, 'lockTp'),
  tpPct: f('tpPct', 'TP %', { min: 0, step: 0.1 }, 'lockTp'),
  trailAtr: f('trailAtr', 'Trail (0=aus)', { min: 0, step: 0.1 }),
  trailArmAtr: f('trailArmAtr', 'Trail arm', { min: 0, step: 0.1 }),
  timeStopBars: f('timeStopBars', 'Time-Stop (Bars)', { min: 0 }),
  cooldownBars: f('cooldownBars', 'Cooldown (Bars)', { min: 0 }),
  capital: f('capital', 'Kapital USDC', { min: 5 }, 'lockCapital'),
  leverage: f('leverage', 'Max Leverage', { min: 1, max: 125 }, 'lockLeverage'),
  riskPct: f('riskPct', 'Risiko % / Trade', { min: 0.1, step: 0.1 }),
  longRiskMult: f('longRiskMult', 'Long Risiko ×', { min: 0.1, step: 0.05 }),
  shortRiskMult: f('shortRiskMult', 'Short Risiko ×', { min: 0.1, step: 0.05 }),
  feePct: f('feePct', 'Fee %', { min: 0, step: 0.0001 }),
  slipBps: f('slipBps', 'Slippage (bps)', { min: 0 }),
  ddThrottle: f('ddThrottle', 'DD-Throttle %', { min: 0 }),
} satisfies Partial<Record<NumberKey, FieldSpec>>;

export interface Option {
  value: string;
  text: string;
}

/** The timeframe select of the top row (minutes in lower case, as traders write them). */
export const TIMEFRAME_OPTIONS: readonly Option[] = [
  { value: '1m', text: '1m' },
  { value: '5m', text: '5m' },
  { value: '15m', text: '15m' },
  { value: '30m', text: '30m' },
  { value: '1h', text: '1H' },
  { value: '2h', text: '2H' },
  { value: '4h', text: '4H' },
  { value: '8h', text: '8H' },
  { value: '12h', text: '12H' },
  { value: '1d', text: '1D' },
  { value: '1w', text: '1W' },
];

export const HA_ENTRY_OPTIONS: readonly Option[] = [
  { value: 'ema_touch', text: 'Touch Entry-EMA' },
  { value: 'next_open', text: 'Nächstes Open' },
  { value: 'ema_close', text: 'Close an Entry-EMA' },
];

export const HTF_MODE_OPTIONS: readonly Option[] = [
  { value: 'ema', text: 'HTF-Close vs EMA' },
  { value: 'ha', text: 'Heikin Ashi Farbe' },
  { value: 'structure', text: 'BOS / CHOCH' },
];
