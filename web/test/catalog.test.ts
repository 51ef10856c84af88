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
  it('introduces every entry with the vault count and lists the cards page by page, library first', () => {
    const size = rules.catalogSize();
    expect(size.count).toBe(30 + VAULT_ROWS);
    expect(size.vaultCount).toBe(VAULT_ROWS);
    expect(size.groups.map((g) => g.label)).toEqual(['Trend', 'Mean-Reversion', 'Breakout', 'Hybrid / Regime', 'Referenz']);
    expect(rules.catalogSize()).toBe(size); // asked once

    const all = rules.catalogPage('alle', '', size.count);
    expect(all.matches).toBe(size.count);
    expect(all.cards).toHaveLength(size.count);
    expect(all.cards[0]).toEqual({ id: 'btc-hybrid', label: 'BtcHybrid', source: 'BtcHybrid.py', timeframe: '1h', group: 'hybride', thesis: all.cards[0].thesis, note: null, runnable: true });
    expect(all.cards[30].id).toMatch(/^vault-/);
    expect(new Set(all.cards.map((c) => c.id)).size).toBe(size.count);
    // A page is the start of the full list; the limit never lists more than match.
    const cases: [number, number][] = [[48, 48], [96, 96], [0, 0], [-5, 0], [1.7, 1], [size.count + 100, size.count]];
    for (const [limit, shown] of cases) {
      const page = rules.catalogPage('alle', '', limit);
      expect(page.matches, `limit ${limit}`).toBe(size.count);
      expect(page.cards, `limit ${limit}`).toEqual(all.cards.slice(0, shown));
    }
  });

  it('filters any search text literally and never throws', () => {
    const ids = (group: string, search: string) => {
      const page = rules.catalogPage(group, search, 100);
      expect(page.cards).toHaveLength(Math.min(page.matches, 100));
      return page.cards.map((c) => c.id);
    };
    expect(ids('referenz', '')).toEqual(['pattern', 'multima']);
    for (const text of ['[(*+?', '.*', '\\d+$', '🚀', 'x'.repeat(10_000), '\uD83D', 'a\uDE00b', '"}{', '\u0000']) {
      expect(rules.catalogPage('alle', text, 48), JSON.stringify(text.slice(0, 10))).toEqual({ matches: 0, cards: [] });
    }
    expect(ids('alle', '  EMACROSS 600 ')).toEqual(['ema-cross-600']);
    expect(ids('trend', 'EMACROSS 600')).toEqual(['ema-cross-600']);
    expect(ids('breakout', 'EMACROSS 600')).toEqual([]);
  });
});

describe('the catalog build', () => {
  it('is started by prepareCatalog alone; catalogReady waits for it without starting it', async () => {
    const core = await loadCore();
    const ops: string[] = [];
    const call = core.call.bind(core);
    core.call = ((op: string, args: object = {}) => {
      ops.push(op);
      return call(op, args);
    }) as typeof core.call;
    const fresh = new ConfigRules(core);
    let ready = false;
    const waiting = fresh.catalogReady().then(() => (ready = true));
    await new Promise((r) => setTimeout(r, 0)); // a started build would have run its first slice by now
    expect(ops).toEqual([]);
    expect(ready).toBe(false);
    const built = fresh.prepareCatalog();
    expect(fresh.prepareCatalog()).toBe(built);
    expect(fresh.catalogReady()).toBe(built);
    await waiting;
    expect(ops.filter((op) => op !== 'catalogPrepare')).toEqual([]);
    expect(ops.length).toBeGreaterThan(0);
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
