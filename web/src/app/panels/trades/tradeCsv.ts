// The trade list as the comma-separated file "lodrin-trades.csv": one line per trade in the
// result's order, points as decimal separators, no grouping, no quoting.
import type { Trade } from '../../../engine/types';
import { plainDecimal } from '../../controls/format';

export const TRADE_CSV_NAME = 'lodrin-trades.csv';
export const TRADE_CSV_HEADER = 'side,entry_time,exit_time,entry,exit,notional,pnl,pnl_pct,r,reason';

/** Fixed decimals; a small loss keeps its sign ("-0.00"), as the table shows it in red. */
function fixed(value: number, decimals: number): string {
  return value.toFixed(decimals);
}

function isoTime(seconds: number): string {
  const d = new Date(seconds * 1000);
  return Number.isNaN(d.getTime()) ? '' : d.toISOString();
}

/** The price move in the trade's favour, in percent; empty without an entry price. */
function favourPct(t: Trade): string {
  if (!(t.entry > 0)) return '';
  const move = (t.exit - t.entry) / t.entry;
  return fixed(t.side === 'short' ? move * -100 : move * 100, 3);
}

export function tradeCsvLine(t: Trade): string {
  return [
    t.side,
    isoTime(t.entryTime),
    isoTime(t.exitTime),
    plainDecimal(t.entry),
    plainDecimal(t.exit),
    fixed(t.notional ?? 0, 2),
    fixed(t.pnl, 2),
    favourPct(t),
    fixed(t.rMultiple, 3),
    t.reason,
  ].join(',');
}

/** The whole file: the header, then one line per trade; lines joined by "\n", none after the last. */
export function tradeCsv(trades: readonly Trade[]): string {
  return [TRADE_CSV_HEADER, ...trades.map(tradeCsvLine)].join('\n');
}

/** Hands the file to the browser's download. */
export function downloadTradeCsv(trades: readonly Trade[]): void {
  const url = URL.createObjectURL(new Blob([tradeCsv(trades)], { type: 'text/csv' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = TRADE_CSV_NAME;
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
}
