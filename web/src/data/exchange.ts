// Candles and funding rates from the public market-data interfaces of Binance USD-M futures and
// OKX: the only requests the desk sends beyond its own launcher. Plain GETs of public data.
import type { Bar, BaseSeries } from '../engine/types';
import { attachFunding, type FundingEvent } from './funding';

export const FETCH_TIMEOUT_MS = 18_000;

const BINANCE_PAGES = 20;
const BINANCE_LIMIT = 1500;
const OKX_PAGES = 24;
const OKX_LIMIT = 300;
const FUNDING_PAGES = 8;
const FUNDING_LIMIT = 100;

const TIMEFRAME_SECONDS: Record<BaseSeries, number> = { '4h': 14_400, '5m': 300, '1m': 60 };

export interface ExchangeEndpoints {
  binance: string;
  okx: string;
  timeoutMs: number;
}

const PUBLIC_ENDPOINTS: ExchangeEndpoints = {
  binance: 'https://fapi.binance.com',
  okx: 'https://www.okx.com',
  timeoutMs: FETCH_TIMEOUT_MS,
};

let endpoints: ExchangeEndpoints = PUBLIC_ENDPOINTS;

/**
 * Points both exchanges at a local stand-in (tests only; the app never calls this). `null`
 * restores the public endpoints.
 */
export function pointExchangesAtForTests(stand: Partial<ExchangeEndpoints> | null): void {
  endpoints = stand ? { ...PUBLIC_ENDPOINTS, ...stand } : PUBLIC_ENDPOINTS;
}

/**
 * The parsed JSON body of a GET; the time-out covers the whole exchange including the body.
 * Failures carry a short German message: "HTTP <status>", a time-out, no connection, or a body
 * that is not JSON.
 */
export async function fetchJson(url: string, timeoutMs = endpoints.timeoutMs): Promise<unknown> {
  const host = new URL(url).host;
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), timeoutMs);
  try {
    let response: Response;
    try {
      response = await fetch(url, { signal: abort.signal });
    } catch {
      throw new Error(abort.signal.aborted ? timeoutMessage(host, timeoutMs) : `keine Verbindung zu ${host}`);
    }
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    try {
      return await response.json();
    } catch {
      throw new Error(abort.signal.aborted ? timeoutMessage(host, timeoutMs) : `ungültige Antwort von ${host}`);
    }
  } finally {
    clearTimeout(timer);
  }
}

function timeoutMessage(host: string, timeoutMs: number): string {
  return `${host} antwortet nicht (${Math.round(timeoutMs / 1000)} s)`;
}

/** Where the BTC volume stands in a candle row of each exchange. */
export const VOLUME_COLUMN = {
  // Binance: element 5 is the base-asset volume (BTC).
  binance: 5,
  // OKX BTC-USDT-SWAP: element 5 counts contracts of 0.01 BTC, element 6 (volCcy) is in BTC.
  okx: 6,
} as const;

/**
 * One candle row (open time in ms, then open, high, low, close, as numbers or numeric texts) with
 * its BTC volume at `volumeColumn`; null for a row that does not hold finite numbers there, so a
 * malformed answer can never put a NaN price into the series.
 */
export function rowToBar(row: unknown, volumeColumn: number): Bar | null {
  if (!Array.isArray(row) || row.length <= volumeColumn) return null;
  const ms = Number(row[0]);
  const bar: Bar = {
    t: Math.floor(ms / 1000),
    o: Number(row[1]),
    h: Number(row[2]),
    l: Number(row[3]),
    c: Number(row[4]),
    v: Number(row[volumeColumn]),
    f: 0,
  };
  const finite = [ms, bar.o, bar.h, bar.l, bar.c, bar.v].every(Number.isFinite);
  return finite ? bar : null;
}

/**
 * A candle still forming (its close lies after `nowSec`) is not taken: merged now it would stay
 * truncated, because the next update only asks for bars after the last known one.
 */
function closedBy(timeframe: BaseSeries, nowSec: number): (bar: Bar) => boolean {
  const seconds = TIMEFRAME_SECONDS[timeframe];
  return (bar) => bar.t + seconds <= nowSec;
}

/** Binance candles after `after` (seconds), paging forward from the last known bar. */
export async function fetchBinanceKlines(timeframe: BaseSeries, after: number): Promise<Bar[]> {
  const nowMs = Date.now();
  const closed = closedBy(timeframe, Math.floor(nowMs / 1000));
  const bars: Bar[] = [];
  let cursor = (after + 1) * 1000;
  for (let page = 0; page < BINANCE_PAGES && cursor < nowMs; page++) {
    const query = `symbol=BTCUSDT&interval=${timeframe}&startTime=${cursor}&limit=${BINANCE_LIMIT}`;
    const rows = await fetchJson(`${endpoints.binance}/fapi/v1/klines?${query}`);
    if (!Array.isArray(rows) || rows.length === 0) break;
    for (const row of rows) {
      const bar = rowToBar(row, VOLUME_COLUMN.binance);
      if (bar && bar.t > after && closed(bar)) bars.push(bar);
    }
    const last = rows[rows.length - 1];
    cursor = Number(Array.isArray(last) ? last[0] : NaN) + 1;
    if (!Number.isFinite(cursor) || rows.length < BINANCE_LIMIT) break;
  }
  return bars;
}

interface OkxEnvelope {
  code?: unknown;
  data?: unknown;
}

/** The rows of an OKX answer, or null when it is not a success with rows. */
function okxRows(body: unknown): unknown[] | null {
  if (body === null || typeof body !== 'object') return null;
  const { code, data } = body as OkxEnvelope;
  if (code !== '0' || !Array.isArray(data) || data.length === 0) return null;
  return data;
}

/** OKX candles after `after`, paging backward from the newest; ascending, each time once. */
export async function fetchOkxCandles(timeframe: BaseSeries, after: number): Promise<Bar[]> {
  const closed = closedBy(timeframe, Math.floor(Date.now() / 1000));
  const bar = timeframe === '4h' ? '4H' : timeframe;
  const fetched: Bar[] = [];
  let cursor: string | null = null;
  for (let page = 0; page < OKX_PAGES; page++) {
    let url = `${endpoints.okx}/api/v5/market/history-candles?instId=BTC-USDT-SWAP&bar=${bar}&limit=${OKX_LIMIT}`;
    if (cursor !== null) url += `&after=${cursor}`;
    const rows = okxRows(await fetchJson(url));
    if (!rows) break;
    for (const row of rows) {
      const parsed = rowToBar(row, VOLUME_COLUMN.okx);
      if (parsed && parsed.t > after && closed(parsed)) fetched.push(parsed);
    }
    const last = rows[rows.length - 1];
    cursor = String(Array.isArray(last) ? last[0] : '');
    if (!(Math.floor(Number(cursor) / 1000) > after)) break;
  }
  fetched.sort((a, b) => a.t - b.t);
  const seen = new Set<number>();
  return fetched.filter((b) => (seen.has(b.t) ? false : (seen.add(b.t), true)));
}

/** OKX funding events after `after`, newest first as delivered. */
export async function fetchOkxFunding(after: number): Promise<FundingEvent[]> {
  const events: FundingEvent[] = [];
  let cursor: string | null = null;
  for (let page = 0; page < FUNDING_PAGES; page++) {
    let url = `${endpoints.okx}/api/v5/public/funding-rate-history?instId=BTC-USDT-SWAP&limit=${FUNDING_LIMIT}`;
    if (cursor !== null) url += `&after=${cursor}`;
    const rows = okxRows(await fetchJson(url));
    if (!rows) break;
    for (const row of rows) {
      const { fundingTime, fundingRate } = (row ?? {}) as { fundingTime?: unknown; fundingRate?: unknown };
      const t = Math.floor(Number(fundingTime) / 1000);
      const rate = Number(fundingRate);
      if (Number.isFinite(t) && Number.isFinite(rate) && t > after) events.push({ t, rate });
    }
    const last = (rows[rows.length - 1] ?? {}) as { fundingTime?: unknown };
    cursor = String(last.fundingTime ?? '');
    if (!(Math.floor(Number(cursor) / 1000) > after)) break;
  }
  return events;
}

export type LiveSource = 'binance' | 'okx';

export interface LiveFetch {
  bars: Bar[];
  source: LiveSource;
}

/**
 * Bars after `after` from Binance, else OKX, with OKX funding rates attached. Fails only when
 * Binance failed and the OKX fallback failed too.
 */
export async function fetchLive(timeframe: BaseSeries, after: number): Promise<LiveFetch> {
  let source: LiveSource = 'binance';
  let bars: Bar[];
  try {
    bars = await fetchBinanceKlines(timeframe, after);
  } catch {
    source = 'okx';
    bars = await fetchOkxCandles(timeframe, after);
  }
  if (source === 'binance' && bars.length === 0) {
    source = 'okx';
    try {
      bars = await fetchOkxCandles(timeframe, after);
    } catch {
      bars = [];
    }
  }
  // Funding only ever comes from OKX; without bars there is nothing to attach it to.
  if (bars.length > 0) {
    try {
      attachFunding(bars, await fetchOkxFunding(after));
    } catch {
      /* bars without new funding rates */
    }
  }
  return { bars, source };
}
