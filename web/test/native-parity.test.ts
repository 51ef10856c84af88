// The WebAssembly engine and the native command-line tool give the same BacktestResult JSON for
// the same configuration on the real data (4-hour built-in and 15-minute from the 5-minute file).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import type { StrategyConfig } from '../src/engine/types';
import { datasetFetch, loadCore, localEngine, repoDir } from './harness';

const cli = path.join(repoDir, 'build', 'lodrin-cli');
const hasBacktest = (() => {
  try {
    return execFileSync(cli, ['help'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).includes('backtest');
  } catch (e) {
    const err = e as { stdout?: string; stderr?: string };
    return `${err.stdout ?? ''}${err.stderr ?? ''}`.includes('backtest');
  }
})();
const hasIntraday = fs.existsSync(path.join(repoDir, 'datasets', 'btcusdt-5m.bin.gz'));

function nativeRun(command: 'backtest' | 'montecarlo', cfg: StrategyConfig): unknown {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lodrin-parity-'));
  try {
    const file = path.join(dir, 'cfg.json');
    fs.writeFileSync(file, JSON.stringify(cfg));
    return JSON.parse(execFileSync(cli, [command, '--config', file], { encoding: 'utf8', maxBuffer: 1 << 28 }));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

describe.skipIf(!hasBacktest || !hasIntraday)('WebAssembly and native engine', () => {
  const variants: [string, Partial<StrategyConfig>][] = [
    ['base 4h, whole series', {}],
    ['4h, two years, RSI reversion with ATR take-profit and trailing', {
      sampleWindow: 'custom', sampleFrom: '2023-01-01', sampleTo: '2024-12-31',
      useEma: false, useTrend: false, useRsi: true, tpAtr: 3, trailAtr: 1.5,
    }],
    ['1d, MACD and Donchian, shorts only', { timeframe: '1d', useMacd: true, useDonchian: true, allowLong: false }],
    ['15m, three months, percent stop at 20x', { timeframe: '15m', sampleWindow: '3m', useAtr: false, stopAtr: 1, leverage: 20, tpPct: 1.5 }],
    ['15m, custom window, HTF bias and partial exits', {
      timeframe: '15m', sampleWindow: 'custom', sampleFrom: '2024-03-01', sampleTo: '2024-05-31',
      useHtfBias: true, htfTimeframe: '4h', usePartial: true, useBe: true,
    }],
  ];

  it.each(variants)('%s', async (_name, patch) => {
    const core = await loadCore();
    const cfg = core.call<StrategyConfig>('completeConfig', { cfg: { ...core.call<StrategyConfig>('baseConfig'), ...patch } });
    const { client } = await localEngine(datasetFetch().fetchFn);
    const win = await client.barsForConfig(cfg);
    const wasm = await client.backtest(win.bars, cfg, win.from);
    const native = nativeRun('backtest', cfg) as { trades: unknown[] };
    expect(wasm.trades.length).toBeGreaterThan(0);
    expect(wasm).toEqual(native);
  });

  it('Monte-Carlo spread of the base configuration', async () => {
    const core = await loadCore();
    const cfg = core.call<StrategyConfig>('baseConfig');
    const { client } = await localEngine(datasetFetch().fetchFn);
    const win = await client.barsForConfig(cfg);
    const result = await client.backtest(win.bars, cfg, win.from);
    const wasm = await client.monteCarlo(cfg, result, 2000);
    expect(wasm).not.toBeNull();
    expect(wasm).toEqual(nativeRun('montecarlo', cfg));
  });
});
