// Plot points and axis texts of the result charts, derived once per result.
import type { BacktestResult, EquityPoint, MonteCarloResult } from '../../../engine/types';

export const DISPLAY_POINTS = 720;

/** At most 721 points: every (n/720)-th point and the last one. */
export function thinForDisplay<T>(points: readonly T[]): T[] {
  const n = points.length;
  if (n <= DISPLAY_POINTS) return [...points];
  const kept: T[] = [];
  for (let k = 0; k < DISPLAY_POINTS; k++) kept.push(points[Math.floor((k * n) / DISPLAY_POINTS)]);
  kept.push(points[n - 1]);
  return kept;
}

export interface EquityPlotPoint {
  t: number;
  equity: number;
  /** Buy-and-hold at the same time; null leaves a gap in its line. */
  buyhold: number | null;
  /** The pinned run's equity at the same time (its last point at or before it); null outside its span. */
  pinned?: number | null;
}

export function equityPoints(result: Pick<BacktestResult, 'equity' | 'buyhold'>): EquityPlotPoint[] {
  const hold = new Map(result.buyhold.map((p) => [p.t, p.v]));
  return thinForDisplay(result.equity).map((p) => ({ t: p.t, equity: p.v, buyhold: hold.get(p.t) ?? null }));
}

/** The points with the pinned run's curve laid on them (ascending times on both sides). */
export function withPinned(points: readonly EquityPlotPoint[], pinned: readonly EquityPoint[]): EquityPlotPoint[] {
  let j = -1;
  const last = pinned.length > 0 ? pinned[pinned.length - 1].t : -Infinity;
  return points.map((p) => {
    while (j + 1 < pinned.length && pinned[j + 1].t <= p.t) j++;
    return { ...p, pinned: j >= 0 && p.t <= last ? pinned[j].v : null };
  });
}

export interface DrawdownPlotPoint {
  t: number;
  dd: number;
}

/** Drawdown of the plotted points from their running peak, which starts at the first equity point. */
export function drawdownPoints(equity: readonly EquityPoint[]): DrawdownPlotPoint[] {
  let peak = equity.length > 0 ? equity[0].v : 1;
  return thinForDisplay(equity).map((p) => {
    if (p.v > peak) peak = p.v;
    return { t: p.t, dd: p.v / peak - 1 };
  });
}

export type FanPlotPoint = MonteCarloResult['band'][number];

const monthFormat = new Intl.DateTimeFormat('de-DE', { month: 'short', year: '2-digit' });

/** Room for the widest month label ("Sept. 25"). */
export const MONTH_LABEL_PX = 53;

/** "Jan. 24": month and two-digit year in the browser's time zone. */
export function monthTick(seconds: number): string {
  return monthFormat.format(new Date(seconds * 1000));
}

const grouped = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 0 });

/** Small values with a decimal point (one decimal below 10), larger ones whole with German grouping. */
function smallOrGrouped(value: number): string {
  const abs = Math.abs(value);
  if (abs < 10) return value.toFixed(1);
  if (abs < 100) return value.toFixed(0);
  return grouped.format(Math.round(value));
}

/** Equity axis: 9.5, 250, 4.321, 12k. */
export function equityTick(value: number): string {
  if (Math.abs(value) < 10_000) return smallOrGrouped(value);
  return `${Math.round(value / 1000)}k`;
}

/** Monte-Carlo axis: as the equity axis, but whole numbers with grouping instead of "k". */
export function fanTick(value: number): string {
  return smallOrGrouped(value);
}

/** Drawdown axis: whole percent, halves upward, hyphen-minus. */
export function drawdownTick(dd: number): string {
  const pct = Math.round(dd * 100);
  return `${pct === 0 ? 0 : pct}%`;
}

/** Lower end of a value axis: 0, or the lowest value when that is below 0. */
export function floorAtZero(values: readonly number[]): number {
  let lo = 0;
  for (const v of values) if (Number.isFinite(v) && v < lo) lo = v;
  return lo;
}

/** Width of an axis label in px at the charts' 11 px tick font, estimated from its length. */
export function labelWidth(text: string): number {
  return Math.ceil(text.length * 6.6);
}

/**
 * How many category labels to skip between two shown ones so that a shown label keeps at least
 * `minGap` px of free space to the previous one, on a plot `plotWidth` px wide with `count` equally
 * spaced points and labels about `labelPx` wide. Computed rather than measured: measuring every
 * label of a 721-point axis costs a long frame.
 */
export function tickInterval(count: number, plotWidth: number, minGap: number, labelPx = 0): number {
  if (count <= 1) return 0;
  // Before the first measurement only the first label, rather than all of them for one frame.
  if (!(plotWidth > 0)) return count - 1;
  const spacing = plotWidth / (count - 1);
  return Math.max(0, Math.ceil((minGap + labelPx) / spacing) - 1);
}

/**
 * Width of a value axis: the usual width, or wider where its longest label (estimated from the
 * extreme values) would not fit beside the tick mark, so no sign or leading digit is cut off.
 */
export function axisWidth(base: number, labels: readonly string[]): number {
  let widest = 0;
  for (const l of labels) widest = Math.max(widest, labelWidth(l));
  return Math.max(base, widest + 10);
}
