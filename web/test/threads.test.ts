// The research worker runs the threaded core in a cross-origin isolated page and the plain one
// elsewhere: both must give the same outcome, byte for byte, and the threaded one must report its
// progress from the search's own thread only, growing.
import { afterAll, describe, expect, it } from 'vitest';
import { threadedNodeFactory } from '../scripts/node-threads.mjs';
import { runSearch, type BarBlock, type SearchKind } from '../src/engine/research';
import type { StrategyConfig } from '../src/engine/types';
import { EngineModule } from '../src/engine/wasm';
import { loadCore, localEngine } from './harness';

const threaded = await threadedNodeFactory();

describe('the threaded core', () => {
  afterAll(() => threaded.terminate());

  it('gives the outcomes of the plain core on the same bars and configuration', async () => {
    const plain = await loadCore();
    const mt = await EngineModule.loadThreaded(threaded.create, 3, threaded.settings);
    expect(mt.threads).toBe(3);
    const { client } = await localEngine();
    const base = plain.call<StrategyConfig>('baseConfig');
    const cfg = { ...base, timeframe: '4h', sampleWindow: '2y' } as StrategyConfig;
    const win = await client.barsForConfig(cfg);
    const block = await client.raw<BarBlock>('barBlock', { handle: win.bars.handle });
    const rows: [SearchKind, object?][] = [
      ['autotune'],
      ['hints'],
      ['wfcheck'],
      ['winrate', { target: 60 }],
      ['besttf'],
      ['streak', { ignoreLocks: false }],
      ['streak', { ignoreLocks: true }],
    ];
    for (const [kind, args] of rows) {
      const seen: [number, number][] = [];
      const plainSeen: [number, number][] = [];
      mt.onSearchProgress((done, total) => seen.push([done, total]));
      plain.onSearchProgress((done, total) => plainSeen.push([done, total]));
      const threadedAnswer = JSON.stringify(runSearch(mt, kind, cfg, block, win.from, args));
      const plainAnswer = JSON.stringify(runSearch(plain, kind, cfg, block, win.from, args));
      const row = `${kind} ${JSON.stringify(args ?? {})}`;
      expect(threadedAnswer, row).toBe(plainAnswer);
      expect(seen.length, row).toBeGreaterThan(0);
      for (let i = 1; i < seen.length; i++) {
        expect(seen[i][0], row).toBeGreaterThanOrEqual(seen[i - 1][0]);
        expect(seen[i][0], row).toBeLessThanOrEqual(seen[i][1]);
      }
      // The bar ends where the one-thread search ends it: the same count against the same total.
      expect(seen.at(-1), row).toEqual(plainSeen.at(-1));
    }
  });
});
