// A stand-in for the two exchanges on 127.0.0.1: answers the three market-data requests in the
// exchanges' own formats from a hand-made market, records every request, and can be told to fail,
// stall or repeat rows across pages.
import http from 'node:http';
import type { AddressInfo, Socket } from 'node:net';
import type { Bar, BaseSeries } from '../src/engine/types';
import type { FundingEvent } from '../src/data/funding';

export interface FakeMarket {
  bars: Record<BaseSeries, Bar[]>;
  /** Ascending in time. */
  funding: FundingEvent[];
}

export interface FakeRequest {
  exchange: 'binance' | 'okx';
  kind: 'klines' | 'candles' | 'funding';
  timeframe: BaseSeries | null;
  params: URLSearchParams;
}

/** How to answer one request instead of the normal answer. */
export type FakeAnswer = { status: number } | { json: unknown } | { text: string } | 'hang';

export interface FakeExchange {
  url: string;
  requests: FakeRequest[];
  market: FakeMarket;
  /** Called for every request; returning undefined gives the normal answer. */
  behave: (req: FakeRequest) => FakeAnswer | undefined;
  /** Each OKX page after the first repeats the row the cursor named (rows arrive twice). */
  okxOverlap: boolean;
  count(exchange: FakeRequest['exchange'], kind: FakeRequest['kind'], timeframe?: BaseSeries): number;
  close(): Promise<void>;
}

const SECONDS: Record<BaseSeries, number> = { '4h': 14_400, '5m': 300, '1m': 60 };

/** A calm random walk of `count` bars of `base` ending with the bar that opens at `lastOpen`. */
export function walkSeries(base: BaseSeries, lastOpen: number, count: number, seed = 7): Bar[] {
  const step = SECONDS[base];
  let state = seed >>> 0;
  const rand = () => ((state = (Math.imul(state, 1664525) + 1013904223) >>> 0) / 2 ** 32);
  let price = 60_000;
  const bars: Bar[] = [];
  for (let i = 0; i < count; i++) {
    const o = price;
    const c = Math.round((o * (1 + (rand() - 0.5) * 0.01)) * 10) / 10;
    const h = Math.max(o, c) + Math.round(rand() * 500) / 10;
    const l = Math.min(o, c) - Math.round(rand() * 500) / 10;
    bars.push({ t: lastOpen - (count - 1 - i) * step, o, h, l, c, v: Math.round(rand() * 1e5) / 100, f: 0 });
    price = c;
  }
  return bars;
}

/** Open time of the candle forming at `nowSec` (it is still open). */
export function formingOpen(base: BaseSeries, nowSec: number): number {
  return Math.floor(nowSec / SECONDS[base]) * SECONDS[base];
}

const num = (x: number) => String(x);

function binanceRow(b: Bar, base: BaseSeries): unknown[] {
  const open = b.t * 1000;
  // Binance sends prices as texts and times as numbers.
  return [open, num(b.o), num(b.h), num(b.l), num(b.c), num(b.v), open + SECONDS[base] * 1000 - 1, '0', 10, '0', '0', '0'];
}

// OKX BTC-USDT-SWAP: vol counts contracts of 0.01 BTC, volCcy is in BTC.
function okxRow(b: Bar): string[] {
  return [num(b.t * 1000), num(b.o), num(b.h), num(b.l), num(b.c), num(b.v * 100), num(b.v), '0', '1'];
}

function timeframeOf(value: string | null): BaseSeries | null {
  if (value === '4h' || value === '4H') return '4h';
  if (value === '5m' || value === '1m') return value;
  return null;
}

export async function startFakeExchange(market: FakeMarket): Promise<FakeExchange> {
  const sockets = new Set<Socket>();
  const fake: FakeExchange = {
    url: '',
    requests: [],
    market,
    behave: () => undefined,
    okxOverlap: false,
    count: (exchange, kind, timeframe) =>
      fake.requests.filter((r) => r.exchange === exchange && r.kind === kind && (!timeframe || r.timeframe === timeframe))
        .length,
    close: () =>
      new Promise<void>((resolve) => {
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
      }),
  };

  const normal = (req: FakeRequest): unknown => {
    const p = req.params;
    const limit = Number(p.get('limit') ?? 100);
    if (req.kind === 'klines') {
      const series = req.timeframe ? fake.market.bars[req.timeframe] : [];
      const start = Number(p.get('startTime') ?? 0);
      return series.filter((b) => b.t * 1000 >= start).slice(0, limit).map((b) => binanceRow(b, req.timeframe!));
    }
    const after = p.get('after');
    const before = (ms: number) => after === null || (fake.okxOverlap ? ms <= Number(after) : ms < Number(after));
    if (req.kind === 'candles') {
      const series = req.timeframe ? fake.market.bars[req.timeframe] : [];
      const rows = series.filter((b) => before(b.t * 1000)).reverse().slice(0, limit).map(okxRow);
      return { code: '0', msg: '', data: rows };
    }
    const rows = fake.market.funding
      .filter((e) => before(e.t * 1000))
      .reverse()
      .slice(0, limit)
      .map((e) => ({
        instId: 'BTC-USDT-SWAP',
        instType: 'SWAP',
        fundingRate: num(e.rate),
        realizedRate: num(e.rate),
        fundingTime: num(e.t * 1000),
        method: 'current_period',
      }));
    return { code: '0', msg: '', data: rows };
  };

  const server = http.createServer((httpReq, res) => {
    const url = new URL(httpReq.url ?? '/', 'http://fake');
    const kind =
      url.pathname === '/fapi/v1/klines'
        ? 'klines'
        : url.pathname === '/api/v5/market/history-candles'
          ? 'candles'
          : url.pathname === '/api/v5/public/funding-rate-history'
            ? 'funding'
            : null;
    const headers = { 'content-type': 'application/json', 'access-control-allow-origin': '*' };
    if (!kind) {
      res.writeHead(404, headers).end('{"code":"404"}');
      return;
    }
    const req: FakeRequest = {
      exchange: kind === 'klines' ? 'binance' : 'okx',
      kind,
      timeframe: timeframeOf(url.searchParams.get(kind === 'klines' ? 'interval' : 'bar')),
      params: url.searchParams,
    };
    fake.requests.push(req);
    const answer = fake.behave(req);
    if (answer === 'hang') return; // the socket stays open until the client gives up
    if (answer && 'status' in answer) res.writeHead(answer.status, headers).end('{"msg":"nein"}');
    else if (answer && 'text' in answer) res.writeHead(200, headers).end(answer.text);
    else res.writeHead(200, headers).end(JSON.stringify(answer ? answer.json : normal(req)));
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  fake.url = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return fake;
}
