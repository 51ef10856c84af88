// The store's market update against the local stand-in exchange, with an in-memory registry that
// follows the series registry's merge and last-time rules.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { pointExchangesAtForTests } from '../src/data/exchange';
import { LIVE_CACHE_KEYS, readLiveCache } from '../src/data/liveCache';
import { marketActions, updateNote } from '../src/app/store/market';
import { BarOwners } from '../src/app/store/barOwners';
import type { Bar, BaseSeries } from '../src/engine/types';
import { formingOpen, startFakeExchange, walkSeries, type FakeExchange } from './fakeExchange';

const nowSec = Math.floor(Date.now() / 1000);
const closed4h = formingOpen('4h', nowSec) - 14_400;

function mergeBars(base: Bar[], incoming: Bar[]): { bars: Bar[]; added: number } {
  const map = new Map(base.map((b) => [b.t, b]));
  let added = 0;
  for (const b of incoming) {
    const held = map.get(b.t);
    if (!held) added++;
    map.set(b.t, held && !b.f && held.f ? { ...b, f: held.f } : b);
  }
  return { bars: [...map.values()].sort((a, b) => a.t - b.t), added };
}

class Gate {
  open!: () => void;
  readonly passed = new Promise<void>((r) => (this.open = r));
}

/** The registry side of the engine client, in memory. */
function memoryEngine(builtin: Bar[]) {
  const reg = {
    s4h: builtin,
    end: builtin[builtin.length - 1].t,
    series: { '5m': null as Bar[] | null, '1m': null as Bar[] | null },
    tails: { '5m': [] as Bar[], '1m': [] as Bar[] },
  };
  const last = (list: Bar[] | null) => (list && list.length ? list[list.length - 1].t : 0);
  const engine = {
    reg,
    backtests: 0,
    backtestGate: null as Gate | null,
    failBars: false,
    async merge(base: BaseSeries, bars: Bar[]) {
      if (base === '4h') {
        const m = mergeBars(reg.s4h, bars);
        reg.s4h = m.bars;
        return m.added;
      }
      reg.tails[base] = mergeBars(reg.tails[base], bars).bars;
      const series = reg.series[base];
      if (!series) return bars.length;
      const m = mergeBars(series, bars);
      reg.series[base] = m.bars;
      return m.added;
    },
    async lastBarTime(base: BaseSeries) {
      if (base === '4h') return last(reg.s4h);
      const own = Math.max(last(reg.series[base]), last(reg.tails[base]));
      if (own) return own;
      if (base === '1m' && reg.series['5m']) return last(reg.series['5m']);
      return last(reg.s4h);
    },
    async liveTail(base: BaseSeries) {
      return base === '4h' ? reg.s4h.filter((b) => b.t > reg.end) : reg.tails[base];
    },
    async barsForConfig() {
      if (engine.failBars) throw new Error('5-Minuten-Daten konnten nicht geladen werden');
      const s = reg.s4h;
      return { bars: { handle: 1, length: s.length, first: s[0].t, last: last(s), timeframe: '4h' }, from: s[0].t, to: last(s) };
    },
    async backtest(bars: { length: number }) {
      engine.backtests++;
      await engine.backtestGate?.passed;
      return { marker: `update ${bars.length}` } as never;
    },
  };
  return engine;
}

class MemoryStorage {
  items = new Map<string, string>();
  getItem(k: string) {
    return this.items.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.items.set(k, v);
  }
}

function desk(builtinBehind = 10) {
  const builtin = walkSeries('4h', closed4h - builtinBehind * 14_400, 300, 11);
  const engine = memoryEngine(builtin);
  const counters = { run: 0, update: 0 };
  const storage = new MemoryStorage();
  const store = createStore<Record<string, unknown>>(() => ({
    cfg: { timeframe: '4h' },
    bars: { length: builtin.length },
    result: null,
    running: false,
    updating: false,
    status: null,
    error: null,
    sampleStart: builtin[0].t,
    sampleEnd: builtin[builtin.length - 1].t,
    lastUpdateNote: null,
    mobileTab: 'setup',
  }));
  const timers: [() => void, number][] = [];
  const market = marketActions({
    get: store.getState as never,
    set: store.setState as never,
    engine: engine as never,
    storage,
    sleep: () => Promise.resolve(),
    counters,
    owners: new BarOwners(() => {}),
    later: (fn, ms) => timers.push([fn, ms]),
  });
  /** A plain run as the store's run frame does it: token, running, publish only while current. */
  const run = async (gate: Gate) => {
    const token = ++counters.run;
    store.setState({ running: true, status: 'Backtest …', error: null });
    await gate.passed;
    if (counters.run === token) store.setState({ running: false, status: null, result: { marker: 'run' } });
  };
  return { engine, store, market, counters, storage, run, timers, builtin };
}

/** Waits until the store has left `updating` (and `running`). */
async function settled(store: { getState(): Record<string, unknown> }) {
  for (let i = 0; i < 2000; i++) {
    await new Promise((r) => setTimeout(r, 2));
    const s = store.getState();
    if (!s.updating && !s.running) return;
  }
  throw new Error('Update wurde nicht fertig');
}

let fake: FakeExchange;
const market = () => ({
  bars: {
    '4h': walkSeries('4h', formingOpen('4h', nowSec), 60, 1),
    '5m': walkSeries('5m', formingOpen('5m', nowSec), 3000, 2),
    '1m': walkSeries('1m', formingOpen('1m', nowSec), 4000, 3),
  },
  funding: [],
});

beforeAll(async () => {
  fake = await startFakeExchange(market());
  pointExchangesAtForTests({ binance: fake.url, okx: fake.url, timeoutMs: 1500 });
});
afterEach(() => {
  fake.requests.length = 0;
  fake.behave = () => undefined;
  fake.market = market();
});
afterAll(async () => {
  pointExchangesAtForTests(null);
  await fake.close();
});

describe('updateNote', () => {
  it.each([
    [{ '4h': 0, '5m': 0, '1m': 0 }, ['binance', 'binance', 'binance'], 'Aktuell bis 05.01.2024, 12:00 UTC'],
    [{ '4h': 3, '5m': 0, '1m': 0 }, ['binance', '', ''], '+3 × 4H bis 05.01.2024, 12:00 UTC (binance)'],
    [{ '4h': 0, '5m': 1234, '1m': 0 }, ['binance', 'okx', 'binance'], '+0 × 4H · +1.234 × 5m bis 05.01.2024, 12:00 UTC (binance/okx)'],
    [{ '4h': 2, '5m': 24, '1m': 12000 }, ['okx', '', 'binance'], '+2 × 4H · +24 × 5m · +12.000 × 1m bis 05.01.2024, 12:00 UTC (okx/binance)'],
  ])('%j from %j', (added, sources, note) => {
    expect(updateNote(added, sources, Date.UTC(2024, 0, 5, 12) / 1000)).toBe(note);
  });
});

describe('updateMarket', () => {
  it('quiet before the first run: only the note, the window end and no run', async () => {
    const d = desk(10);
    d.store.setState({ status: null });
    d.market.updateMarket({ quiet: true });
    expect(d.store.getState()).toMatchObject({ updating: true, running: false, status: 'Marktdaten …' });
    await settled(d.store);
    const s = d.store.getState();
    expect(s.lastUpdateNote).toMatch(/^\+10 × 4H · \+[\d.]+ × 5m · \+[\d.]+ × 1m bis \d\d\.\d\d\.\d{4}, \d\d:\d\d UTC \(binance\)$/);
    expect(s).toMatchObject({ result: null, status: null, updating: false, sampleEnd: closed4h, mobileTab: 'setup' });
    expect(d.engine.backtests).toBe(0);
    // The caches hold what the registry took.
    expect(readLiveCache(d.storage, LIVE_CACHE_KEYS['4h']).map((b) => b.t)).toEqual(
      Array.from({ length: 10 }, (_, i) => closed4h - (9 - i) * 14_400),
    );
    expect(readLiveCache(d.storage, LIVE_CACHE_KEYS['5m']).length).toBeGreaterThan(400);
  });

  it('up to date: "Aktuell bis", nothing merged, OKX asked too', async () => {
    const d = desk(0);
    d.engine.reg.tails['5m'] = [{ ...d.builtin[0], t: formingOpen('5m', nowSec) - 300 }];
    d.engine.reg.tails['1m'] = [{ ...d.builtin[0], t: formingOpen('1m', nowSec) - 60 }];
    d.market.updateMarket({ quiet: true });
    await settled(d.store);
    expect(d.store.getState().lastUpdateNote).toBe(`Aktuell bis ${fmt(closed4h)} UTC`);
    expect(fake.count('okx', 'candles')).toBe(3);
  });

  it('loud: publishes the status, reruns on the longer series and shows the result tab', async () => {
    const d = desk(10);
    d.store.setState({ result: { marker: 'old' }, error: 'alt' });
    d.market.updateMarket();
    expect(d.store.getState()).toMatchObject({ updating: true, running: true, status: 'Marktdaten werden geladen …', error: null });
    await settled(d.store);
    const s = d.store.getState();
    expect(s.result).toEqual({ marker: 'update 310' });
    expect(s).toMatchObject({ running: false, updating: false, status: null, mobileTab: 'charts', sampleEnd: closed4h, error: null });
    expect(d.counters.run).toBe(1);
  });

  it('quiet with a result: reruns without switching the tab', async () => {
    const d = desk(3);
    d.store.setState({ result: { marker: 'old' }, status: null });
    d.market.updateMarket({ quiet: true });
    await settled(d.store);
    expect(d.store.getState()).toMatchObject({ result: { marker: 'update 303' }, mobileTab: 'setup', status: null });
    expect(d.counters.run).toBe(0);
  });

  it('names every source that delivered, in the order 4h, 5m, 1m', async () => {
    const d = desk(2);
    fake.behave = (r) => (r.exchange === 'binance' && r.timeframe === '5m' ? { status: 418 } : undefined);
    d.market.updateMarket({ quiet: true });
    await settled(d.store);
    expect(d.store.getState().lastUpdateNote).toMatch(/ UTC \(binance\/okx\)$/);
  });

  it('a 5-minute timeframe that fails on both exchanges counts as nothing', async () => {
    const d = desk(2);
    fake.behave = (r) => (r.timeframe === '5m' ? 'hang' : undefined);
    d.market.updateMarket({ quiet: true });
    await settled(d.store);
    expect(d.store.getState().lastUpdateNote).toMatch(/^\+2 × 4H · \+[\d.]+ × 1m bis .* UTC \(binance\)$/);
  });

  it('loud: both exchanges failing for 4h fail the update with the message', async () => {
    const d = desk(2);
    d.store.setState({ result: { marker: 'old' } });
    fake.behave = (r) => (r.timeframe === '4h' ? { status: 503 } : undefined);
    d.market.updateMarket();
    await settled(d.store);
    expect(d.store.getState()).toMatchObject({
      updating: false,
      running: false,
      status: null,
      error: 'Update fehlgeschlagen: HTTP 503',
      result: { marker: 'old' },
      lastUpdateNote: null,
    });
  });

  it('quiet: a failure stays silent', async () => {
    const d = desk(2);
    d.store.setState({ status: 'Backtest …', error: 'alt' });
    fake.behave = () => ({ status: 500 });
    d.market.updateMarket({ quiet: true });
    await settled({ getState: () => ({ ...d.store.getState(), running: false }) });
    expect(d.store.getState()).toMatchObject({ updating: false, status: 'Backtest …', error: 'alt', lastUpdateNote: null });
  });

  it('loud: a failing rerun shows its message', async () => {
    const d = desk(2);
    d.engine.failBars = true;
    d.market.updateMarket();
    await settled(d.store);
    expect(d.store.getState().error).toBe('Update fehlgeschlagen: 5-Minuten-Daten konnten nicht geladen werden');
  });

  it('a loud update voids a run in flight; the update publishes its rerun', async () => {
    const d = desk(2);
    const gate = new Gate();
    const running = d.run(gate);
    d.market.updateMarket();
    await settled({ getState: () => ({ ...d.store.getState(), running: d.store.getState().updating }) });
    gate.open();
    await running;
    await settled(d.store);
    expect(d.store.getState().result).toEqual({ marker: 'update 302' });
  });

  it('a run started during a loud update owns the result', async () => {
    const d = desk(2);
    d.engine.backtestGate = new Gate();
    d.market.updateMarket();
    while (d.engine.backtests === 0) await new Promise((r) => setTimeout(r, 2));
    const gate = new Gate();
    const running = d.run(gate);
    d.engine.backtestGate.open();
    gate.open();
    await running;
    await settled(d.store);
    expect(d.store.getState()).toMatchObject({ result: { marker: 'run' }, updating: false, running: false });
    expect(d.store.getState().lastUpdateNote).toMatch(/^\+2 × 4H/);
  });

  it('quiet while a run is going: the note only, the run keeps its status', async () => {
    const d = desk(2);
    d.store.setState({ result: { marker: 'old' } });
    const gate = new Gate();
    const running = d.run(gate);
    d.market.updateMarket({ quiet: true });
    expect(d.store.getState().status).toBe('Backtest …');
    while (d.store.getState().updating) await new Promise((r) => setTimeout(r, 2));
    expect(d.store.getState()).toMatchObject({ running: true, status: 'Backtest …', result: { marker: 'old' } });
    expect(d.store.getState().lastUpdateNote).toMatch(/^\+2 × 4H/);
    expect(d.engine.backtests).toBe(0);
    gate.open();
    await running;
  });

  it('a loud update superseded by a quiet one hands back running', async () => {
    const d = desk(4);
    d.store.setState({ result: { marker: 'old' } });
    d.market.updateMarket();
    d.market.updateMarket({ quiet: true });
    await settled(d.store);
    expect(d.store.getState()).toMatchObject({ running: false, updating: false, status: null, error: null });
    expect(d.store.getState().lastUpdateNote).toMatch(/ UTC \(binance\)$/);
  });

  it('only the last update publishes; the superseded one still feeds registry and caches', async () => {
    const d = desk(4);
    // The first update's Binance 4-hour request stalls until the time-out, then OKX answers.
    fake.behave = (r) =>
      r.exchange === 'binance' && r.timeframe === '4h' && fake.count('binance', 'klines', '4h') === 1 ? 'hang' : undefined;
    d.market.updateMarket();
    await new Promise((r) => setTimeout(r, 20));
    fake.market.bars['4h'] = fake.market.bars['4h'].slice(0, -3); // the second sees two bars fewer
    d.market.updateMarket();
    await settled(d.store);
    expect(d.store.getState().result).toEqual({ marker: 'update 302' });
    const note = d.store.getState().lastUpdateNote;
    expect(note).toMatch(/^\+2 × 4H/);
    fake.market = market();
    // The stalled first request gives up after the 1.5 s time-out; wait past it.
    await new Promise((r) => setTimeout(r, 2000));
    expect(d.store.getState()).toMatchObject({ result: { marker: 'update 302' }, lastUpdateNote: note, running: false });
    expect(d.engine.reg.s4h.length).toBe(304);
    expect(readLiveCache(d.storage, LIVE_CACHE_KEYS['4h']).length).toBe(4);
  });

  it('the first quiet update is scheduled 250 ms after start', async () => {
    const d = desk(1);
    d.market.scheduleFirstUpdate();
    expect(d.timers.map(([, ms]) => ms)).toEqual([250]);
    expect(d.counters.update).toBe(0);
    d.timers[0][0]();
    expect(d.counters.update).toBe(1);
    await settled(d.store);
    expect(d.store.getState().lastUpdateNote).toMatch(/^\+1 × 4H/);
  });

  it('restores the caches into the registry at start', async () => {
    const d = desk(1);
    d.storage.setItem(LIVE_CACHE_KEYS['4h'], JSON.stringify({ t: [closed4h + 14_400 * 50], o: [1], h: [1], l: [1], c: [1], v: [1], f: [0] }));
    await d.market.restoreLiveCaches();
    expect(await d.engine.lastBarTime('4h')).toBe(closed4h + 14_400 * 50);
  });
});

function fmt(t: number) {
  const d = new Date(t * 1000);
  const p = (n: number) => String(n).padStart(2, '0');
  return `${p(d.getUTCDate())}.${p(d.getUTCMonth() + 1)}.${d.getUTCFullYear()}, ${p(d.getUTCHours())}:${p(d.getUTCMinutes())}`;
}
