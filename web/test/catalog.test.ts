// The catalog as the desk uses it: the Strategies tab's cards and filter on the main thread's core,
// and the store's loadLibrary.
import fs from 'node:fs';
import path from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { ConfigRules } from '../src/engine/rules';
import { deskForTest, loadCore, repoDir, settled } from './harness';

const VAULT_ROWS = (JSON.parse(fs.readFileSync(path.join(repoDir, 'datasets', 'vault.json'), 'utf8')) as unknown[]).length;

let rules: ConfigRules;
beforeAll(async () => {
  rules = new ConfigRules(await loadCore());
});

describe('the catalog on the core', () => {
  it('lists every entry as a card, library first, with the counts the tab introduces', () => {
    const cards = rules.catalogCards();
    expect(cards.count).toBe(30 + VAULT_ROWS);
    expect(cards.vaultCount).toBe(VAULT_ROWS);
    expect(cards.entries).toHaveLength(cards.count);
    expect(cards.entries[0]).toMatchObject({ id: 'btc-hybrid', label: 'BtcHybrid', source: 'BtcHybrid.py', timeframe: '1h', group: 'hybride', note: null, runnable: true });
    expect(cards.groups.map((g) => g.label)).toEqual(['Trend', 'Mean-Reversion', 'Breakout', 'Hybrid / Regime', 'Referenz']);
    expect(rules.catalogCards()).toBe(cards); // built once
  });

  it('filters any search text literally and never throws', () => {
    const all = rules.catalogMatch('alle', '');
    expect(all).toHaveLength(30 + VAULT_ROWS);
    expect(rules.catalogMatch('referenz', '')).toEqual([28, 29]);
    for (const text of ['[(*+?', '.*', '\\d+$', '🚀', 'x'.repeat(10_000), '\uD83D', 'a\uDE00b', '"}{', '\u0000']) {
      expect(rules.catalogMatch('alle', text), JSON.stringify(text.slice(0, 10))).toEqual([]);
    }
    expect(rules.catalogMatch('alle', '  EMACROSS 600 ')).toEqual([2]);
  });
});

describe('loadLibrary', () => {
  it('takes the entry over the current capital, leverage, costs and window, opens locks as set, then runs', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    s().setCfg({ lockCapital: false, lockLeverage: false, lockStop: false, lockTp: false });
    s().setCfg({ capital: 250, leverage: 12, feePct: 0.05, slipBps: 3, sampleWindow: '6m' });
    s().loadLibrary('heracles');
    expect(s().running).toBe(true);
    expect(s().cfg).toMatchObject({
      name: 'Heracles',
      timeframe: '4h',
      useDonchian: true,
      donchianLen: 10,
      useEma: false,
      allowShort: true,
      capital: 250,
      leverage: 12,
      feePct: 0.05,
      slipBps: 3,
      sampleWindow: '6m',
      useAtr: true,
      stopAtr: 2.5,
      tpPct: 11,
      lockStop: false,
      lockTp: false,
    });
    await settled(store);
    expect(s().result).not.toBeNull();
    expect(s().mobileTab).toBe('charts');
    expect(s().cfgPast.length).toBeGreaterThan(0);
  });

  it('keeps the current stop and take-profit under closed locks; an unknown id does nothing', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    const before = s().cfg;
    s().loadLibrary('gibt-es-nicht');
    expect(s().running).toBe(false);
    expect(s().cfg).toBe(before);

    s().loadLibrary('multima');
    expect(s().cfg).toMatchObject({ name: 'MultiMa', useEnsemble: true, stopAtr: before.stopAtr, useAtr: before.useAtr, tpPct: before.tpPct });
    await settled(store);
  });
});
