// The trade analysis in the store (marks → entry context → recipes, applying a learn card or a
// tested recipe, the CSV), and the same records in WebAssembly and natively.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { analysisEngine } from '../src/engine/analysis';
import type { StrategyConfig } from '../src/engine/types';
import { datasetFetch, deskForTest, loadCore, localEngine, repoDir, settled } from './harness';

const cli = path.join(repoDir, 'build', 'lodrin-cli');
const hasAnalyze = (() => {
  try {
    return execFileSync(cli, ['help'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).includes('analyze');
  } catch (e) {
    const err = e as { stdout?: string; stderr?: string };
    return `${err.stdout ?? ''}${err.stderr ?? ''}`.includes('analyze');
  }
})();

function nativeAnalyze(what: string, cfg: StrategyConfig, ...extra: string[]): unknown {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lodrin-analyze-'));
  try {
    const file = path.join(dir, 'cfg.json');
    fs.writeFileSync(file, JSON.stringify(cfg));
    return JSON.parse(execFileSync(cli, ['analyze', what, '--config', file, ...extra], { encoding: 'utf8', maxBuffer: 1 << 28 }));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

describe.skipIf(!hasAnalyze)('trade analysis in WebAssembly and natively', () => {
  it('entry context, recipes and the recipe test of a 4-hour year', async () => {
    const core = await loadCore();
    const cfg = core.call<StrategyConfig>('completeConfig', {
      cfg: { ...core.call<StrategyConfig>('baseConfig'), sampleWindow: 'custom', sampleFrom: '2024-01-01', sampleTo: '2024-12-31', emaFast: 9, emaSlow: 21, useTrend: false },
    });
    const { client } = await localEngine(datasetFetch().fetchFn);
    const analysis = analysisEngine(client);
    const win = await client.barsForConfig(cfg);
    const result = await client.backtest(win.bars, cfg, win.from);
    expect(result.trades.length).toBeGreaterThan(5);

    const wasm = await analysis.features(win.bars, result.trades);
    expect(wasm).toEqual(nativeAnalyze('features', cfg, '--mark', 'all'));

    const winners = result.trades.filter((t) => t.pnl > 0);
    const marked = await analysis.features(win.bars, winners);
    const suggestion = await analysis.suggest(marked.features, cfg);
    expect(suggestion).toEqual(nativeAnalyze('suggest', cfg, '--mark', 'winners'));

    const picked = suggestion.matches[1].id;
    const tested = await analysis.testRecipes(win.bars, cfg, suggestion.matches, picked, win.from);
    const native = nativeAnalyze('test-recipes', cfg, '--mark', 'winners', '--recipe', picked) as Record<string, unknown>;
    expect(tested).toEqual({ cfg: native.cfg, nTrades: native.nTrades, nWins: native.nWins, final: native.final, tested: native.tested });
  });
});

describe('the analysis slice of the store', () => {
  const waitFor = <T>(read: () => T | null | undefined) =>
    vi.waitFor(
      () => {
        const value = read();
        if (value === null || value === undefined) throw new Error('noch nicht da');
        return value;
      },
      { timeout: 30_000, interval: 10 },
    );

  it('follows the marks, ignores vanished ones, applies cards and tested recipes', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    expect(s().learn.cards.map((c) => c.id)).toEqual(['vwap_adx', 'vp_cvd', 'fib_ema', 'fib_map', 'pa_qm', 'pa_fake']);
    expect(s().learn.bookRef.authors).toBe('Kakushadze & Serur');

    s().setCfg({ timeframe: '4h', sampleWindow: 'all' });
    s().run(false);
    await settled(store);
    const trades = s().result!.trades;
    expect(trades.length).toBeGreaterThan(2);

    // A mark of a trade that is not in the result is ignored.
    store.setState({ selected: ['nicht-da', trades[1].id, trades[0].id] });
    const two = await waitFor(() => (s().analysis?.features.length === 2 ? s().analysis : null));
    expect(two.features.map((f) => f.id)).toEqual([trades[0].id, trades[1].id]);
    expect(two.averages!.n).toBe(2);
    const suggestion = await waitFor(() => (s().suggestion?.matches.length ? s().suggestion : null));
    expect(suggestion.matches).toHaveLength(14);

    const csv = await s().analysisCsvText();
    expect(csv!.split('\n')).toHaveLength(4);

    s().clearSelected();
    await vi.waitFor(() => expect(s().analysis).toBeNull());
    expect(await s().analysisCsvText()).toBeNull();
    expect(await s().applyRecipe(null)).toBeNull();

    s().applyLearnCard('vwap_adx');
    expect(s().cfg.useVwap).toBe(true);
    expect(s().cfg.kind).toBe('vwap_adx');
    expect(s().running).toBe(false);
    const before = s().cfg;
    s().applyLearnCard('unbekannt');
    expect(s().cfg).toBe(before);

    s().selectWinners();
    await waitFor(() => (s().suggestion?.matches.length ? s().suggestion : null));
    const picked = s().suggestion!.matches[2];
    const outcome = await s().applyRecipe(picked.id);
    expect(outcome!.tested).toBeGreaterThan(0);
    expect(s().running).toBe(true);
    await settled(store);
    expect(s().selected).toEqual([]);
    expect(s().cfg.kind).toBe(outcome!.cfg.kind);
  });
});
