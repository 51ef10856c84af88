// Texts, labels and row order of the Analyze panel; pure so the rules can be tested without a browser.
import type { FeatureAverages, Recipe, TradeFeatures } from '../../../engine/analysis';
import type { BookRef } from '../../../engine/analysis';
import type { StrategyConfig } from '../../../engine/types';
import { plainDecimal } from '../../controls/format';
import type { SortState } from '../../controls/sortState';

const MINUS = '\u2212';
/** Shown for a reading without a value (an indicator still warming up, a missing number). */
export const NO_VALUE = '–';
/** Shown for a label that does not apply (no zone, no pullback, no price-action tag). */
export const NO_LABEL = '—';

export type AnalyzeSortKey = 'pnl' | 'pnlPct';

const formats = new Map<number, Intl.NumberFormat>();
/** German number with exactly `decimals` decimals; "–" for a missing or non-finite value. */
export function de(value: number | null | undefined, decimals: number): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return NO_VALUE;
  let f = formats.get(decimals);
  if (!f) {
    // A value that rounds to zero shows no sign.
    f = new Intl.NumberFormat('de-DE', {
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
      signDisplay: 'negative',
    } as Intl.NumberFormatOptions);
    formats.set(decimals, f);
  }
  return f.format(value);
}

const finite = (v: number | null | undefined): v is number => v !== null && v !== undefined && Number.isFinite(v);

/** "+1,23 %" style: the sign of `signOf`, the size of `value` with two decimals. */
export function signedPct(value: number | null | undefined, signOf: number | null | undefined, unit = '%'): string {
  if (!finite(value) || !finite(signOf)) return NO_VALUE;
  return `${signOf >= 0 ? '+' : MINUS}${de(Math.abs(value), 2)}${unit}`;
}

/** A share (fraction) as whole percent without the sign: 0.456 → "46". */
export const sharePct = (share: number | null | undefined) => de(finite(share) ? share * 100 : share, 0);

const ZONE_LABELS: Record<string, string> = { vah: 'über VAH', val: 'unter VAL', va: 'in VA' };
const PULLBACK_LABELS: Record<string, string> = {
  weak: 'flach · stark',
  normal: 'normal',
  stronger: 'tiefer',
  strong: 'tief · schwach',
};
const PA_LABELS: Record<string, string> = { qm: 'QM', fake: 'Fakeout', flip: 'S/R-Flip' };

export const zoneLabel = (zone: string) => ZONE_LABELS[zone] ?? NO_LABEL;
export const pullbackLabel = (pullback: string) => PULLBACK_LABELS[pullback] ?? NO_LABEL;
export const paLabel = (pa: string) => PA_LABELS[pa] ?? NO_LABEL;

/** "Fib": the nearest level when the position is known. */
export const fibText = (f: TradeFeatures) => (finite(f.fib) && f.fib > 0 ? de(f.fibMark, 1) : NO_LABEL);

/** Newest first; with a sort key sorted stably by profit or by the signed move. */
export function orderRows(rows: readonly TradeFeatures[], sort: SortState<AnalyzeSortKey>): TradeFeatures[] {
  const out = [...rows].reverse();
  if (!sort.key) return out;
  const key = sort.key;
  const dir = sort.dir === 'asc' ? 1 : -1;
  const value = (f: TradeFeatures) => (finite(f[key]) ? (f[key] as number) : -Infinity);
  return out.sort((a, b) => {
    const x = value(a);
    const y = value(b);
    return x === y ? 0 : dir * (x < y ? -1 : 1);
  });
}

/** The average tiles, in display order. */
export function averageTiles(a: FeatureAverages): { label: string; value: string }[] {
  return [
    { label: 'Ø MACD Hist', value: de(a.macdHist, 1) },
    { label: 'Ø RSI', value: de(a.rsi, 1) },
    { label: 'Ø ADX', value: de(a.adx, 1) },
    { label: '+DI / −DI', value: `${de(a.plusDi, 0)} / ${de(a.minusDi, 0)}` },
    { label: 'Ø VWAP Δ', value: signedPct(a.vwapDist, a.vwapDist, ' %') },
    { label: 'über VWAP', value: `${sharePct(a.aboveVwap)} %` },
    { label: 'Ø CVD', value: de(a.cvd, 0) },
    { label: 'Zone', value: `${sharePct(a.brokeVa)} % Break · ${sharePct(a.inVa)} % VA` },
    { label: 'Ø Fib', value: `${de(a.fib, 0)} %` },
    { label: 'Goldzone', value: `${sharePct(a.golden)} %` },
    { label: 'auf EMA-9-Seite', value: `${sharePct(a.aboveEma9)} %` },
    { label: 'QM / Fake / Flip', value: `${sharePct(a.qmShare)} / ${sharePct(a.fakeShare)} / ${sharePct(a.flipShare)} %` },
    { label: 'Compression', value: `${de(a.compress, 0)} %` },
  ];
}

/** The average row of the table, one text per column after "Ø". */
export function averageRow(a: FeatureAverages): string[] {
  return [
    String(a.n),
    '',
    '',
    signedPct(a.vwapDist, a.vwapDist),
    de(a.cvd, 0),
    `${sharePct(a.brokeVa)}% Break`,
    `${de(a.fib, 0)}%`,
    `${sharePct(a.golden)}% Gold`,
    `${sharePct(a.qmShare)}% QM`,
    de(a.compress, 0),
    de(a.macdHist, 1),
    de(a.rsi, 1),
    de(a.adx, 1),
    de(a.plusDi, 0),
  ];
}

type Patch = Partial<StrategyConfig>;
const num = (v: unknown, fallback?: number) =>
  typeof v === 'number' && Number.isFinite(v) ? plainDecimal(v) : fallback !== undefined ? plainDecimal(fallback) : NO_VALUE;

/** One line that says what a recipe's patch sets; "keine Änderung" when it sets none of these. */
export function patchSummary(p: Patch): string {
  const parts: string[] = [];
  if (p.useEma === true) parts.push(`EMA ${num(p.emaFast)}/${num(p.emaSlow)}`);
  if (p.useTrend === true) parts.push(`Trend-EMA ${num(p.emaTrend)}`);
  if (p.useMacd === true) parts.push(`MACD ${num(p.macdFast)}/${num(p.macdSlow)}/${num(p.macdSignal)}`);
  if (p.useRsi === true) parts.push(`RSI ${num(p.rsiOversold)}/${num(p.rsiOverbought)}`);
  if (p.useDonchian === true) parts.push(`Donchian ${num(p.donchianLen)}`);
  if (p.useVwap === true) parts.push(typeof p.vwapLen === 'number' && p.vwapLen !== 0 ? `VWAP ${num(p.vwapLen)}` : 'VWAP Session');
  if (p.useVp === true) parts.push(`VP VA ${num(p.vpValueArea, 70)}%`);
  if (p.useCvd === true) parts.push(`CVD-EMA ${num(p.cvdEma, 20)}`);
  if (p.useFib === true) parts.push(`Fib ${num(p.fibBuy, 61.8)}/${num(p.fibSell, 38.2)} · EMA ${num(p.fibEma, 9)}`);
  if (p.usePa === true) {
    const rules = (
      [
        ['QM', p.paQm],
        ['Fake', p.paFake],
        ['Flip', p.paFlip],
      ] as const
    )
      .filter(([, on]) => on !== false)
      .map(([name]) => name);
    parts.push(`PA ${rules.length ? rules.join('+') : 'aus'}`);
  }
  if (p.useAdx === true) parts.push(`ADX ≥ ${num(p.adxMin)}`);
  if (p.useAtr === true) parts.push('ATR-Stop');
  else if (p.useAtr === false && typeof p.stopAtr === 'number' && p.stopAtr !== 0) parts.push(`Stop ${num(p.stopAtr)} %`);
  if (p.oppositeExit === true) parts.push('Signal-Exit');
  return parts.length ? parts.join(' · ') : 'keine Änderung';
}

/** The match the recipe card shows: the picked one, else the best. */
export function pickedRecipe(matches: readonly Recipe[], picked: string | null): Recipe | null {
  return matches.find((m) => m.id === picked) ?? matches[0] ?? null;
}

/** Header of the recipe card: tutorial of the book for a book section, else a learn card. */
export function recipeKicker(recipe: Recipe, book: BookRef): string {
  return recipe.section.startsWith('§') ? `Tutorial · ${book.title}` : 'Lernkarte';
}

export function recipeFit(recipe: Recipe, book: BookRef): string {
  const fit = Math.round(Math.min(1, Math.max(0, Number.isFinite(recipe.score) ? recipe.score : 0)) * 100);
  return `${book.authors} · SSRN ${book.ssrn} · Passung ${fit} %`;
}

/** Message lines after "Freigeben und anwenden". */
export function appliedLines(recipe: Recipe, tested: { tested: number; nWins: number; nTrades: number }): string[] {
  return [
    `Tutorial ${recipe.section} ${recipe.title} · Gl. ${recipe.eq || '—'}.`,
    recipe.why,
    `Freigegeben: ${tested.tested} Tests, ${tested.nWins} Wins / ${tested.nTrades} Trades auf der Stichprobe.`,
    'Backtest mit den neuen Werten läuft.',
  ];
}

export const TESTING_LINE = 'Tutorial-Rezepte werden gegen die Stichprobe getestet …';
export const ANALYZE_CSV_NAME = 'lodrin-analyze.csv';

/** Hands the analysis CSV to the browser's download, with a byte-order mark for spreadsheet programs. */
export function downloadAnalysisCsv(text: string): void {
  const url = URL.createObjectURL(new Blob(['\uFEFF', text], { type: 'text/csv;charset=utf-8' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = ANALYZE_CSV_NAME;
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
}
