// After each run on the real core: the price chart's typed columns and trade levels, the lookahead
// verdict, and the pinned run in storage.
import { describe, expect, it } from 'vitest';
import { deskResearch } from '../src/app/store/searches';
import { PIN_KEY, readPinned } from '../src/app/store/slices/pin';
import { chartColumn, chartOverlays } from '../src/engine/priceChart';
import { localResearchClient } from '../src/engine/research';
import type { StrategyConfig } from '../src/engine/types';
import { deskForTest, loadCore, localEngine, settled } from './harness';

async function extrasDesk() {
  const { client } = await localEngine();
  const research = localResearchClient(client, await loadCore());
  return deskForTest({ engine: client, research: deskResearch(research, research) });
}

const until = async (test: () => boolean, ms = 60_000) => {
  const start = Date.now();
  while (!test()) {
    if (Date.now() - start > ms) throw new Error('Zeit abgelaufen');
    await new Promise((r) => setTimeout(r, 5));
  }
};

describe('result extras', () => {
  it('hands the chart typed columns with the overlays and every trade its levels, and checks for lookahead', async () => {
    const { store } = await extrasDesk();
    const s = () => store.getState();
    s().setCfg({ timeframe: '4h', useVwap: true } as Partial<StrategyConfig>);
    s().run();
    await settled(store);
    await until(() => s().priceChart !== null && s().lookahead?.state === 'done');
    const chart = s().priceChart!;
    expect(chart.columns).toBeInstanceOf(Float64Array);
    expect(chart.length).toBe(s().bars.length);
    expect(chartColumn(chart, 't')![chart.length - 1]).toBe(s().bars.last);
    expect(chartOverlays(chart).map((o) => o.label)).toEqual(expect.arrayContaining(['EMA 45', 'EMA 110', 'VWAP']));
    expect(chart.stops.length).toBe(s().result!.trades.length);
    s().result!.trades.forEach((t, k) => {
      const stop = chart.stops[k];
      if (stop !== null) expect(t.side === 'long' ? stop < t.entry : stop > t.entry).toBe(true);
    });
    const positions = new Set(s().result!.trades.map((t) => t.entryTime)).size;
    expect(s().lookahead).toEqual({
      state: 'done',
      report: expect.objectContaining({ cuts: Math.min(12, positions), clean: true, firstDifference: null }),
    });

    // A newer run starts over: no focused trade, new chart data, a new verdict.
    s().focusTrade(s().result!.trades[0].id);
    const before = s().priceChart;
    s().run();
    await settled(store);
    expect(s().focusedTrade).toBeNull();
    await until(() => s().priceChart !== null && s().priceChart !== before && s().lookahead?.state === 'done');
  }, 120_000);

  it('pins a run into storage and reads it back; other versions and damage are dropped', async () => {
    const { store, storage, rules } = await extrasDesk();
    const s = () => store.getState();
    s().setCfg({ timeframe: '4h' } as Partial<StrategyConfig>);
    s().run();
    await settled(store);
    s().pinRun();
    const stored = storage.getItem(PIN_KEY)!;
    const complete = (raw: unknown) => rules.completeConfig(raw);
    expect(readPinned(stored, complete)).toEqual(s().pinned);
    expect(s().pinned!.figures.nTrades).toBe(s().result!.nTrades);
    expect(s().pinned!.curve.length).toBeLessThanOrEqual(800);

    const pinned = JSON.parse(stored);
    const rows: [string, string | null][] = [
      ['nothing stored', null],
      ['unpinned', ''],
      ['no JSON', '{"v":1,'],
      ['an older format', JSON.stringify({ ...pinned, v: 0 })],
      ['no version', JSON.stringify({ ...pinned, v: undefined })],
      ['a curve of numbers', JSON.stringify({ ...pinned, curve: [1, 2, 3] })],
      ['figures missing', JSON.stringify({ ...pinned, figures: { totalReturn: 1 } })],
      ['an array', '[1,2]'],
    ];
    for (const [name, text] of rows) expect(readPinned(text, complete), name).toBeNull();
    // Non-finite figures were written as null and come back as NaN.
    const sharpeless = readPinned(JSON.stringify({ ...pinned, figures: { ...pinned.figures, sharpe: null } }), complete);
    expect(sharpeless!.figures.sharpe).toBeNaN();

    s().unpinRun();
    expect(s().pinned).toBeNull();
    expect(readPinned(storage.getItem(PIN_KEY), complete)).toBeNull();
  }, 120_000);
});
