// Order, texts and marks of the trade table; pure so the rules can be tested without a browser.
import type { Trade } from '../../../engine/types';
import { formatDateTime, formatUsdc } from '../../controls/format';
import type { SortState } from '../../controls/sortState';

export type TradeSortKey = 'pnl' | 'pnlPct' | 'reason';

/** Size of the price move between the fills (no sign); 0 without an entry price. */
export function moveSize(t: Trade): number {
  return t.entry > 0 ? Math.abs(t.exit - t.entry) / t.entry : 0;
}

const reasonOrder = new Intl.Collator('de-DE');

/** Newest first; with a sort key sorted stably, so equal rows stay newest first. */
export function orderTrades(trades: readonly Trade[], sort: SortState<TradeSortKey>): Trade[] {
  const rows = [...trades].reverse();
  if (!sort.key) return rows;
  const dir = sort.dir === 'asc' ? 1 : -1;
  const compare: Record<TradeSortKey, (a: Trade, b: Trade) => number> = {
    pnl: (a, b) => a.pnl - b.pnl,
    pnlPct: (a, b) => moveSize(a) - moveSize(b),
    reason: (a, b) => reasonOrder.compare(a.reason, b.reason),
  };
  const by = compare[sort.key];
  return rows.sort((a, b) => dir * by(a, b));
}

/** "PnL %": the size of the move, signed by the trade's profit. */
export function pnlPctText(t: Trade): string {
  if (!(t.entry > 0)) return '–';
  const sign = t.pnl >= 0 ? '+' : '\u2212';
  return `${sign}${(moveSize(t) * 100).toFixed(2)}%`;
}

/** Exit time as every time of the desk: "05.01.2024, 13:45" in UTC, whatever the system's language. */
export const exitTimeText = formatDateTime;

export const priceText = (price: number) => price.toFixed(1);
export const notionalText = (v: number) => formatUsdc(v, v < 1000 ? 2 : 0);
export const marginText = (v: number) => formatUsdc(v, v < 100 ? 2 : 0);
export const pnlText = (v: number) => formatUsdc(v, Math.abs(v) < 100 ? 2 : 0);
export const rText = (r: number) => `${r.toFixed(2)}R`;

/** The header check box is checked when the page has rows and all of them are marked. */
export function pageMarked(pageIds: readonly string[], selected: readonly string[]): boolean {
  if (pageIds.length === 0) return false;
  const marked = new Set(selected);
  return pageIds.every((id) => marked.has(id));
}

/** The marks after a click on the header check box: unmark the page, or add its missing rows. */
export function toggledPage(pageIds: readonly string[], selected: readonly string[]): string[] {
  if (pageMarked(pageIds, selected)) {
    const onPage = new Set(pageIds);
    return selected.filter((id) => !onPage.has(id));
  }
  const marked = new Set(selected);
  return [...selected, ...pageIds.filter((id) => !marked.has(id))];
}
