// The experimental panel's input rules: the jump, the fixed values of the price-leg search and
// their preview line (margin, money at TP and SL, reward-to-risk, liquidation distance).
import type { LeverageInfo } from '../../../engine/types';
import { parseDecimal } from '../../controls/format';
import type { FixedValues } from '../../store';
import type { MarginPart } from '../setup/marginLine';

export const TIMEFRAME_BUTTONS: readonly { id: string; label: string }[] = [
  { id: '1m', label: '1 Min' },
  { id: '5m', label: '5 Min' },
  { id: '15m', label: '15 Min' },
  { id: '1h', label: '1H' },
  { id: '4h', label: '4H' },
  { id: '8h', label: '8H' },
  { id: '1d', label: '1D' },
];

/** The jump typed, 0 when it is no number. */
export function jumpValue(text: string): number {
  return parseDecimal(text) ?? 0;
}

export function jumpValid(jump: number): boolean {
  return jump >= 20 && jump <= 20000;
}

export interface FixedTexts {
  capital: string;
  leverage: string;
  tp: string;
  sl: string;
}

/** All four texts parse with capital > 0, leverage ≥ 1, TP ≥ 0 and SL > 0. */
export function fixedValid(t: FixedTexts): boolean {
  const capital = parseDecimal(t.capital);
  const leverage = parseDecimal(t.leverage);
  const tp = parseDecimal(t.tp);
  const sl = parseDecimal(t.sl);
  return capital !== null && capital > 0 && leverage !== null && leverage >= 1 && tp !== null && tp >= 0 && sl !== null && sl > 0;
}

/**
 * What the search receives: each value whose text parses, and the SL as its absolute value capped
 * by the safe stop of the fixed leverage (the configuration's when that text does not parse).
 */
export function fixedValues(t: FixedTexts, cfgLeverage: number, safeStopPct: (leverage: number) => number): FixedValues {
  const out: FixedValues = {};
  const capital = parseDecimal(t.capital);
  const leverage = parseDecimal(t.leverage);
  const tp = parseDecimal(t.tp);
  const sl = parseDecimal(t.sl);
  if (capital !== null) out.capital = capital;
  if (leverage !== null) out.leverage = leverage;
  if (tp !== null) out.tpPct = tp;
  if (sl !== null) {
    const stop = Math.abs(sl);
    out.slPct = Math.min(stop > 0 ? stop : 0.4, safeStopPct(leverage ?? cfgLeverage));
  }
  return out;
}

const upTo = (decimals: number) => new Intl.NumberFormat('de-DE', { maximumFractionDigits: decimals });
const exactly2 = new Intl.NumberFormat('de-DE', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const de2 = upTo(2);
const de3 = upTo(3);
const de4 = upTo(4);

/** The preview under the fixed values; null unless capital and leverage parse. */
export function previewLine(
  t: FixedTexts,
  leverageInfo: (leverage: number) => LeverageInfo,
): { first: MarginPart[]; liquidation: string | null } | null {
  const capital = parseDecimal(t.capital);
  const leverage = parseDecimal(t.leverage);
  if (capital === null || leverage === null) return null;
  const tp = parseDecimal(t.tp);
  const sl = parseDecimal(t.sl);
  const margin = capital * leverage;
  const first: MarginPart[] = [
    { text: `Isolated-Margin ${de2.format(capital)} × ${String(leverage)} =` },
    { text: ' ' },
    { text: `${de2.format(margin)} USDC`, strong: true },
  ];
  if (tp !== null && tp > 0) {
    first.push({ text: ' ' }, { text: `· TP ${de4.format(tp)}% ≈` }, { text: ' ' });
    first.push({ text: `${exactly2.format((margin * tp) / 100)} USDC`, strong: true });
  }
  if (sl !== null && sl > 0) {
    const stop = Math.abs(sl);
    first.push({ text: ' ' }, { text: `· SL ${de4.format(stop)}% ≈` }, { text: ' ' });
    first.push({ text: `${exactly2.format((margin * stop) / 100)} USDC`, strong: true });
  }
  if (tp !== null && tp > 0 && sl !== null && sl > 0) {
    first.push({ text: ' ' }, { text: '·' }, { text: ' ' }, { text: `${exactly2.format(tp / Math.abs(sl))}R`, strong: true });
  }
  if (tp !== null || sl !== null) first.push({ text: ' pro Trade (vor Fees)' });
  let liquidation: string | null = null;
  if (leverage >= 2) {
    const info = leverageInfo(leverage);
    liquidation = `Liq ±${info.formatLiqPct}% · SL max ${de3.format(info.safeStopPct)}%`;
  }
  return { first, liquidation };
}
