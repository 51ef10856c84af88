// The candles fetched live, kept in the browser's local storage so that a reload of the window
// starts from where the last update ended. One key per base series, stored as columns.
import type { Bar, BaseSeries } from '../engine/types';

export const LIVE_CACHE_KEYS: Record<BaseSeries, string> = {
  '4h': 'lodrin-live-4h',
  '5m': 'lodrin-live-5m',
  '1m': 'lodrin-live-1m',
};

/** The 1-minute cache keeps only its newest bars. */
export const LIVE_1M_CAP = 30_000;
/** What is kept when the browser refuses a full cache (storage full). */
export const LIVE_RETRY_BARS = 8_000;

export type CacheStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** The registry operations the caches read and write. */
export interface LiveSeries {
  merge(base: BaseSeries, bars: Bar[]): Promise<number>;
  liveTail(base: BaseSeries): Promise<Bar[]>;
}

const COLUMNS = ['t', 'o', 'h', 'l', 'c', 'v', 'f'] as const;

function columns(bars: readonly Bar[]): string {
  const out: Record<string, number[]> = {};
  for (const key of COLUMNS) out[key] = bars.map((b) => b[key]);
  return JSON.stringify(out);
}

function tryWrite(storage: CacheStorage, key: string, value: string): boolean {
  try {
    storage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** Stores the bars as columns; an empty list keeps the stored value; a refused write retries the newest 8,000. */
export function writeLiveCache(storage: CacheStorage | null, key: string, bars: readonly Bar[]): void {
  if (!storage || bars.length === 0) return;
  if (tryWrite(storage, key, columns(bars))) return;
  tryWrite(storage, key, columns(bars.slice(-LIVE_RETRY_BARS)));
}

const PRICE_KEYS = ['t', 'o', 'h', 'l', 'c', 'v'] as const;

const isNumber = (x: unknown): x is number => typeof x === 'number' && Number.isFinite(x);

/**
 * The bars stored under `key`, from bar records or a column object. A cache in which any bar lacks
 * a finite time, price or volume is dropped whole (none): inventing a 0 there would feed the
 * engine prices that never traded, and the next update fetches the candles again. A missing
 * funding rate reads as 0 (no funding on that candle).
 */
export function readLiveCache(storage: CacheStorage | null, key: string): Bar[] {
  let value: unknown;
  try {
    const text = storage?.getItem(key);
    if (text == null) return [];
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (value === null || typeof value !== 'object') return [];
  const rows: Record<string, unknown>[] = Array.isArray(value) ? value : columnRows(value as Record<string, unknown>);
  const out: Bar[] = [];
  for (const row of rows) {
    if (row === null || typeof row !== 'object') return [];
    if (!PRICE_KEYS.every((k) => isNumber(row[k]))) return [];
    const f = row.f;
    out.push({
      t: row.t as number,
      o: row.o as number,
      h: row.h as number,
      l: row.l as number,
      c: row.c as number,
      v: row.v as number,
      f: isNumber(f) ? f : 0,
    });
  }
  return out;
}

/** One record per entry of the `t` column (none without one). */
function columnRows(cols: Record<string, unknown>): Record<string, unknown>[] {
  const times = cols.t;
  if (!Array.isArray(times)) return [];
  const column = (name: string): unknown[] => (Array.isArray(cols[name]) ? (cols[name] as unknown[]) : []);
  const named = COLUMNS.map((k) => [k, column(k)] as const);
  return times.map((_, i) => Object.fromEntries(named.map(([k, col]) => [k, col[i]])));
}

/** Writes the three caches from the registry's live tails (the 1-minute one capped). */
export async function saveLiveCaches(series: LiveSeries, storage: CacheStorage | null): Promise<void> {
  const [tail4h, tail5m, tail1m] = await Promise.all([
    series.liveTail('4h'),
    series.liveTail('5m'),
    series.liveTail('1m'),
  ]);
  writeLiveCache(storage, LIVE_CACHE_KEYS['4h'], tail4h);
  writeLiveCache(storage, LIVE_CACHE_KEYS['5m'], tail5m);
  writeLiveCache(storage, LIVE_CACHE_KEYS['1m'], tail1m.slice(-LIVE_1M_CAP));
}

/** Start of the desk: every non-empty cache is merged back into the registry. */
export async function restoreLiveCaches(series: LiveSeries, storage: CacheStorage | null): Promise<void> {
  // A cache the registry cannot take (a hand-edited or foreign record) is skipped on its own, so
  // it costs neither the other caches nor the rest of the start.
  const merges: Promise<unknown>[] = [];
  for (const base of ['4h', '5m', '1m'] as const) {
    const bars = readLiveCache(storage, LIVE_CACHE_KEYS[base]);
    if (bars.length > 0) merges.push(series.merge(base, bars).catch(() => 0));
  }
  await Promise.all(merges);
}
