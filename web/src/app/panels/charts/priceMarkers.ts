// Trades drawn on the price chart: an entry marker (arrow: up for long, down for short) and an exit
// marker (circle; a square for a partial close), coloured by win or loss; the focused trade's
// markers larger and in the accent colour.
import type { Trade } from '../../../engine/types';

export interface MarkerPalette {
  gain: string;
  loss: string;
  accent: string;
}

export interface TradeMarker {
  /** Unix seconds of the bar the marker stands on. */
  time: number;
  position: 'aboveBar' | 'belowBar';
  shape: 'arrowUp' | 'arrowDown' | 'circle' | 'square';
  color: string;
  /** `<trade id>|in` or `<trade id>|out`. */
  id: string;
  size: number;
}

const FOCUS_SIZE = 2;

/** The markers of the trades, in time order (at one time: entries before exits, then trade order). */
export function tradeMarkers(trades: readonly Trade[], focused: string | null, palette: MarkerPalette): TradeMarker[] {
  const markers: (TradeMarker & { order: number })[] = [];
  trades.forEach((t, k) => {
    const isLong = t.side === 'long';
    const isFocused = t.id === focused;
    const color = isFocused ? palette.accent : t.pnl > 0 ? palette.gain : palette.loss;
    const size = isFocused ? FOCUS_SIZE : 1;
    // A partial close shares its position's entry, which the position's final record draws.
    if (t.reason !== 'partial') {
      markers.push({
        time: t.entryTime,
        position: isLong ? 'belowBar' : 'aboveBar',
        shape: isLong ? 'arrowUp' : 'arrowDown',
        color,
        id: `${t.id}|in`,
        size,
        order: 2 * k,
      });
    }
    markers.push({
      time: t.exitTime,
      position: isLong ? 'aboveBar' : 'belowBar',
      shape: t.reason === 'partial' ? 'square' : 'circle',
      color,
      id: `${t.id}|out`,
      size,
      order: 2 * k + 1 + 2 * trades.length,
    });
  });
  markers.sort((a, b) => a.time - b.time || a.order - b.order);
  return markers.map(({ order: _order, ...m }) => m);
}

/** The trade a marker belongs to. */
export function markerTrade(markerId: string): string {
  const bar = markerId.lastIndexOf('|');
  return bar < 0 ? markerId : markerId.slice(0, bar);
}

/**
 * The trade to select for a tap (a touch reports no marker under the finger): the one with an entry
 * or exit marker nearest to `x`, at most `slop` pixels away; an entry wins over an exit at the same
 * distance. `xOf` maps a bar time to its x (null when off the chart).
 */
export function tradeNear(
  trades: readonly Trade[],
  x: number,
  xOf: (time: number) => number | null,
  slop: number,
): string | null {
  let best: string | null = null;
  let bestDistance = slop;
  let bestIsEntry = false;
  const consider = (id: string, time: number, isEntry: boolean) => {
    const at = xOf(time);
    if (at === null) return;
    const d = Math.abs(at - x);
    if (d < bestDistance || (d === bestDistance && (best === null || (isEntry && !bestIsEntry)))) {
      best = id;
      bestDistance = d;
      bestIsEntry = isEntry;
    }
  };
  for (const t of trades) {
    if (t.reason !== 'partial') consider(t.id, t.entryTime, true);
    consider(t.id, t.exitTime, false);
  }
  return best;
}

/** Index of the first of `times` (ascending) at or after `t`, clamped to the last. */
export function barIndex(times: Float64Array, t: number): number {
  let lo = 0;
  let hi = times.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (times[mid] < t) lo = mid + 1;
    else hi = mid;
  }
  return Math.max(0, lo);
}

/** The logical range that centres a trade: its bars with room on both sides (at least 30 bars each). */
export function tradeRange(times: Float64Array, trade: Pick<Trade, 'entryTime' | 'exitTime'>): { from: number; to: number } {
  const from = barIndex(times, trade.entryTime);
  const to = barIndex(times, trade.exitTime);
  const pad = Math.max(30, Math.round((to - from) * 1.5));
  return { from: from - pad, to: to + pad };
}
