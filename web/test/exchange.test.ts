import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  fetchBinanceKlines,
  fetchJson,
  fetchLive,
  fetchOkxCandles,
  fetchOkxFunding,
  pointExchangesAtForTests,
} from '../src/data/exchange';
import { formingOpen, startFakeExchange, walkSeries, type FakeExchange } from './fakeExchange';

const nowSec = Math.floor(Date.now() / 1000);
// Every series runs up to the candle forming now, which the desk must not take.
const last4h = formingOpen('4h', nowSec);
const last5m = formingOpen('5m', nowSec);
const last1m = formingOpen('1m', nowSec);

let fake: FakeExchange;

function freshMarket() {
  return {
    bars: {
      '4h': walkSeries('4h', last4h, 200, 1),
      '5m': walkSeries('5m', last5m, 4000, 2),
      '1m': walkSeries('1m', last1m, 9000, 3),
    },
    funding: Array.from({ length: 120 }, (_, i) => ({ t: (formingOpen('4h', nowSec) - (119 - i) * 28_800), rate: (i + 1) / 1e6 })),
  };
}

beforeAll(async () => {
  fake = await startFakeExchange(freshMarket());
  // Long enough that a loaded machine still answers in time; the stall cases wait it out.
  pointExchangesAtForTests({ binance: fake.url, okx: fake.url, timeoutMs: 1500 });
});
afterEach(() => {
  fake.requests.length = 0;
  fake.behave = () => undefined;
  fake.okxOverlap = false;
  fake.market = freshMarket();
});
afterAll(async () => {
  pointExchangesAtForTests(null);
  await fake.close();
});

describe('fetchJson', () => {
  it.each([
    [{ status: 503 }, 'HTTP 503'],
    [{ status: 429 }, 'HTTP 429'],
    ['hang' as const, /antwortet nicht \(2 s\)$/],
    [{ text: '<html>nein' }, /^ungültige Antwort von 127\.0\.0\.1:\d+$/],
  ])('fails with a German message: %j', async (answer, message) => {
    fake.behave = () => answer;
    await expect(fetchJson(`${fake.url}/fapi/v1/klines`)).rejects.toThrow(message);
  });

  it('names the host it cannot reach', async () => {
    await expect(fetchJson('http://127.0.0.1:9/x')).rejects.toThrow('keine Verbindung zu 127.0.0.1:9');
  });

  it('returns the parsed body', async () => {
    fake.behave = () => ({ json: { code: '0', data: [1, 2] } });
    expect(await fetchJson(`${fake.url}/api/v5/market/history-candles`)).toEqual({ code: '0', data: [1, 2] });
  });
});

describe('fetchBinanceKlines', () => {
  it('asks from the second after the last known bar and ends on a short page', async () => {
    const series = fake.market.bars['4h'];
    const after = series[series.length - 11].t;
    const bars = await fetchBinanceKlines('4h', after);
    expect(fake.count('binance', 'klines')).toBe(1);
    const p = fake.requests[0].params;
    expect(Object.fromEntries(p)).toEqual({
      symbol: 'BTCUSDT',
      interval: '4h',
      startTime: String((after + 1) * 1000),
      limit: '1500',
    });
    // Ten newer bars, the last of them still forming.
    expect(bars.map((b) => b.t)).toEqual(series.slice(-10, -1).map((b) => b.t));
    expect(bars[0]).toEqual({ ...series[series.length - 10], f: 0 });
  });

  it('pages forward while pages are full, the cursor one millisecond after the last row', async () => {
    const series = fake.market.bars['5m'];
    const bars = await fetchBinanceKlines('5m', series[0].t - 300);
    expect(fake.count('binance', 'klines')).toBe(3);
    expect(fake.requests[1].params.get('startTime')).toBe(String(series[1499].t * 1000 + 1));
    expect(bars.length).toBe(series.length - 1);
    expect(new Set(bars.map((b) => b.t)).size).toBe(bars.length);
  });

  it('stops after 20 pages', async () => {
    fake.behave = (req) => ({
      json: Array.from({ length: 1500 }, (_, i) => [Number(req.params.get('startTime')) + i * 60_000, 1, 2, 0.5, 1.5, 3]),
    });
    const bars = await fetchBinanceKlines('1m', nowSec - 40 * 86_400);
    expect(fake.count('binance', 'klines')).toBe(20);
    expect(bars.length).toBe(30_000);
  });

  it('does not ask when the cursor is already in the future, and skips malformed rows', async () => {
    expect(await fetchBinanceKlines('4h', nowSec + 10)).toEqual([]);
    expect(fake.requests.length).toBe(0);
    fake.behave = () => ({ json: [[(nowSec - 7200) * 1000, '1', 'x', '1', '1', '1'], 'row', [(nowSec - 3600) * 1000, '1', '2', '0.5', '1.5', '9']] });
    expect(await fetchBinanceKlines('1m', nowSec - 86_400)).toEqual([
      { t: nowSec - 3600, o: 1, h: 2, l: 0.5, c: 1.5, v: 9, f: 0 },
    ]);
  });

  it.each([[{ json: {} }], [{ json: [] }]])('ends on an answer that is not a non-empty array: %j', async (answer) => {
    fake.behave = () => answer;
    expect(await fetchBinanceKlines('4h', nowSec - 86_400)).toEqual([]);
    expect(fake.requests.length).toBe(1);
  });
});

describe('fetchOkxCandles', () => {
  // The stand-in's newest 1-minute candle is forming at `nowSec`; on a loaded machine the file can
  // reach these tests a minute later, when it has closed. The clock stays at `nowSec` here.
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'], now: nowSec * 1000 });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('pages backward from the newest, ascending, rows repeated across pages taken once', async () => {
    fake.okxOverlap = true;
    const series = fake.market.bars['1m'];
    const after = series[series.length - 701].t;
    const bars = await fetchOkxCandles('1m', after);
    expect(fake.count('okx', 'candles')).toBe(3);
    const first = Object.fromEntries(fake.requests[0].params);
    expect(first).toEqual({ instId: 'BTC-USDT-SWAP', bar: '1m', limit: '300' });
    expect(fake.requests[1].params.get('after')).toBe(String(series[series.length - 300].t * 1000));
    // 700 newer bars minus the forming one, each once, oldest first.
    expect(bars.map((b) => b.t)).toEqual(series.slice(-700, -1).map((b) => b.t));
  });

  it('asks for 4H and stops after 24 pages', async () => {
    const series = fake.market.bars['1m'];
    const bars = await fetchOkxCandles('1m', series[0].t - 60);
    expect(fake.count('okx', 'candles')).toBe(24);
    expect(bars.length).toBe(24 * 300 - 1);
    fake.requests.length = 0;
    await fetchOkxCandles('4h', fake.market.bars['4h'][190].t);
    expect(fake.requests[0].params.get('bar')).toBe('4H');
  });

  it.each([
    [{ json: { code: '50011', msg: 'Too Many Requests', data: [] } }],
    [{ json: { code: '0', data: [] } }],
    [{ json: [] }],
  ])('ends when the envelope is no success with rows: %j', async (answer) => {
    fake.behave = () => answer;
    expect(await fetchOkxCandles('5m', nowSec - 86_400)).toEqual([]);
    expect(fake.requests.length).toBe(1);
  });
});

describe('fetchOkxFunding', () => {
  it('keeps events after the time, newest first, and pages with the last fundingTime', async () => {
    const events = fake.market.funding;
    const after = events[30].t;
    const got = await fetchOkxFunding(after);
    expect(got.map((e) => e.t)).toEqual(events.slice(31).map((e) => e.t).reverse());
    expect(got[0]).toEqual({ t: events[119].t, rate: events[119].rate });
    expect(fake.count('okx', 'funding')).toBe(1);
    expect(Object.fromEntries(fake.requests[0].params)).toEqual({ instId: 'BTC-USDT-SWAP', limit: '100' });
  });

  it('reads at most 8 pages', async () => {
    fake.market.funding = Array.from({ length: 1000 }, (_, i) => ({ t: nowSec - (1000 - i) * 28_800, rate: 1e-4 }));
    const got = await fetchOkxFunding(0);
    expect(fake.count('okx', 'funding')).toBe(8);
    expect(got.length).toBe(800);
    expect(fake.requests[1].params.get('after')).toBe(String(fake.market.funding[900].t * 1000));
  });
});

describe('fetchLive', () => {
  const after4h = () => fake.market.bars['4h'][180].t;

  it('takes Binance candles with OKX funding rates', async () => {
    const live = await fetchLive('4h', after4h());
    expect(live.source).toBe('binance');
    expect(live.bars.length).toBe(18);
    expect(fake.count('okx', 'candles')).toBe(0);
    expect(fake.count('okx', 'funding')).toBe(1);
    // Every event at a fetched bar's open time sets that bar; bars between events keep 0.
    const rates = new Map(fake.market.funding.map((e) => [e.t, e.rate]));
    const hits = live.bars.slice(0, -1).filter((b) => rates.has(b.t));
    expect(hits.length).toBe(9);
    for (const b of live.bars.slice(0, -1)) expect(b.f).toBe(rates.get(b.t) ?? 0);
  });

  it.each([
    ['Binance fails: OKX instead', (r: { exchange: string }) => (r.exchange === 'binance' ? { status: 451 } : undefined), 'okx', 18],
    ['Binance stalls: OKX instead', (r: { exchange: string }) => (r.exchange === 'binance' ? ('hang' as const) : undefined), 'okx', 18],
    ['Binance has nothing: OKX too', (r: { exchange: string }) => (r.exchange === 'binance' ? { json: [] } : undefined), 'okx', 18],
    ['Binance has nothing and OKX fails: no bars', (r: { exchange: string }) => (r.exchange === 'binance' ? { json: [] } : { status: 500 }), 'okx', 0],
    ['funding fails: bars without funding', (r: { kind: string }) => (r.kind === 'funding' ? { status: 500 } : undefined), 'binance', 18],
  ])('%s', async (_name, behave, source, count) => {
    fake.behave = behave as FakeExchange['behave'];
    const live = await fetchLive('4h', after4h());
    expect(live.source).toBe(source);
    expect(live.bars.length).toBe(count);
  });

  it('fails when Binance and the OKX fallback both fail', async () => {
    fake.behave = (r) => (r.exchange === 'binance' ? { status: 500 } : { status: 503 });
    await expect(fetchLive('5m', nowSec - 3600)).rejects.toThrow('HTTP 503');
  });
});
