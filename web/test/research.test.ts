// The tuning actions and the run's research steps on the real core, with the searches running
// in-process (the page runs the same core in its research worker).
import { describe, expect, it } from 'vitest';
import { deskResearch } from '../src/app/store/searches';
import { localResearchClient, SearchCancelled, workerResearchClient } from '../src/engine/research';
import type { EngineClient } from '../src/engine/client';
import type { BarsInfo, StrategyConfig } from '../src/engine/types';
import { deskForTest, loadCore, localEngine, settled } from './harness';

async function researchDesk() {
  const { client } = await localEngine();
  const research = localResearchClient(client, await loadCore());
  return deskForTest({ engine: client, research: deskResearch(research) });
}

describe('tuning actions', () => {
  it('runs with tuning hints, and relaxes a configuration without trades until it trades', async () => {
    const { store } = await researchDesk();
    const s = () => store.getState();
    s().setCfg({ timeframe: '4h', allowLong: false, allowShort: false, useEma: true } as Partial<StrategyConfig>);
    s().run();
    await settled(store);
    expect(s().error).toBeNull();
    expect(s().tuneSummary).toMatch(/^0 Trades → kleinste Werte \(\d+ Tests\): .*Long an/);
    expect(s().result!.nTrades).toBeGreaterThan(0);
    expect(s().cfg.allowLong).toBe(true);
    expect(Object.keys(s().tuneHints).length).toBeGreaterThan(0);
  }, 120_000);

  it('improves: one undo step, the winner through the locks, its summary, report and hints', async () => {
    const { store } = await researchDesk();
    const s = () => store.getState();
    s().setCfg({ timeframe: '4h', lockStop: false } as Partial<StrategyConfig>);
    s().run();
    await settled(store);
    const before = s().cfg;
    const past = s().cfgPast.length;
    s().improve();
    expect(s().job?.kind).toBe('improve');
    await settled(store);
    expect(s().error).toBeNull();
    expect(s().job).toBeNull();
    expect(s().cfgPast.length).toBe(past + 1);
    expect(s().tuneSummary).toMatch(/^(Auto-Tune \(\d+ Tests|Keine bessere Variante unter \d+ Tests\. )/);
    expect(s().wf).not.toBeNull();
    expect(s().cfg.capital).toBe(before.capital); // locked
    expect(s().cfg.leverage).toBe(before.leverage);
  }, 120_000);

  it('checks the walk-forward: renamed configuration, OOS result and the report', async () => {
    const { store } = await researchDesk();
    const s = () => store.getState();
    s().setCfg({ timeframe: '4h', name: 'V1 EMA-Cross' } as Partial<StrategyConfig>);
    s().runWalkForward();
    await settled(store);
    expect(s().error).toBeNull();
    expect(s().cfg.name).toBe('V1 EMA-Cross WF');
    const wf = s().wf as { folds: unknown[]; blurb: string };
    expect(wf.folds.length).toBe(5);
    expect(s().tuneSummary).toBe(
      `${wf.blurb} Angezeigte Trades und Equity sind nur die Out-of-Sample-Fenster — nicht die Trainingsstrecken.`,
    );
  }, 120_000);

  it('publishes nothing of a superseded search, and a stop leaves the store as it was', async () => {
    const { store } = await researchDesk();
    const s = () => store.getState();
    s().setCfg({ timeframe: '4h' } as Partial<StrategyConfig>);
    s().run();
    await settled(store);
    const summary = s().tuneSummary;

    s().improve();
    s().run(); // a newer run takes over before the search answers
    await settled(store);
    expect(s().tuneSummary).toBe(summary);
    expect(s().job).toBeNull();

    const kept = { cfg: s().cfg, past: s().cfgPast.length, result: s().result };
    s().improve();
    s().cancelJob();
    expect(s().running).toBe(false);
    expect(s().job).toBeNull();
    await new Promise((r) => setTimeout(r, 50));
    await settled(store);
    expect(s().cfg).toEqual(kept.cfg);
    expect(s().cfgPast.length).toBe(kept.past);
    expect(s().result).toBe(kept.result);
    expect(s().tuneSummary).toBe(summary);
  }, 120_000);
});

describe('the search worker client', () => {
  /** A worker that records what it was sent and answers each search with its id. */
  class FakeWorker {
    sent: unknown[] = [];
    transfers: Transferable[][] = [];
    terminated = false;
    onmessage: ((event: MessageEvent) => void) | null = null;
    onerror: (() => void) | null = null;
    postMessage(message: { id?: number; search?: string }, transfer: Transferable[] = []) {
      this.sent.push(message);
      this.transfers.push(transfer);
      if (message.search === 'hints') queueMicrotask(() => this.onmessage?.({ data: { id: message.id, ok: 'fertig' } } as MessageEvent));
    }
    terminate() {
      this.terminated = true;
    }
  }
  const engine = {
    raw: async (op: string) => {
      expect(op).toBe('barBlock');
      return { length: 1, columns: new Float64Array(7) };
    },
  } as unknown as EngineClient;
  const bars = { handle: 1, length: 1, first: 0, last: 0, timeframe: '4h' } as BarsInfo;
  const cfg = {} as StrategyConfig;

  it('hands the bars over as a transferred block, warms each worker once when asked, and replaces a stopped one at once', async () => {
    for (const warm of [true, false]) {
      const workers: FakeWorker[] = [];
      const client = workerResearchClient(engine, () => workers[workers.push(new FakeWorker()) - 1] as unknown as Worker, { warm });
      expect(await client.search('hints', cfg, bars)).toBe('fertig');
      expect(await client.search('hints', cfg, bars)).toBe('fertig');
      expect(workers).toHaveLength(1);
      const [first] = workers;
      const searches = first.sent.filter((m) => (m as { search?: string }).search);
      expect(searches).toHaveLength(2);
      expect(first.transfers.filter((t) => t.length === 1 && t[0] instanceof ArrayBuffer)).toHaveLength(2);
      // The warm-up follows the first request, never ahead of it, and comes once.
      expect(first.sent.map((m) => ('warmUp' in (m as object) ? 'warm' : 'search'))).toEqual(warm ? ['search', 'warm', 'search'] : ['search', 'search']);

      const stopped = client.search('autotune', cfg, bars);
      await new Promise((r) => setTimeout(r, 0)); // the search has reached its worker
      client.cancel();
      await expect(stopped).rejects.toBeInstanceOf(SearchCancelled);
      expect(first.terminated).toBe(true);
      expect(workers).toHaveLength(2);
      expect(workers[1].sent).toEqual(warm ? [{ warmUp: true }] : []);
    }
  });
});
