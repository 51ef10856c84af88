import { describe, expect, it } from 'vitest';
import type { EngineClient } from '../src/engine/client';
import type { WindowedBars } from '../src/engine/types';
import { SAVE_FAILED, STORAGE_KEYS } from '../src/app/store/persistence';
import { deskForTest, localEngine, MemoryStorage, settled } from './harness';

describe('setCfg', () => {
  it('makes one undo step of a burst of edits within 800 ms', async () => {
    const { store, clock } = await deskForTest();
    const s = () => store.getState();
    for (const [dt, v] of [[0, 1], [300, 12], [300, 123]] as const) {
      clock.now += dt;
      s().setCfg({ emaFast: v });
    }
    expect(s().cfgPast.length).toBe(1);
    expect(s().cfgPast[0].emaFast).toBe(45);
    clock.now += 2000;
    s().setCfg({ emaFast: 7 });
    expect(s().cfgPast.length).toBe(2);
    expect(s().cfgPast[1].emaFast).toBe(123);
    expect(s().cfg.emaFast).toBe(7);
  });

  it('keeps the fields of closed locks and lets a patch open a lock and change its fields at once', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    const before = s().cfg;
    const cases: [string, object, Record<string, unknown>][] = [
      ['capital under lock', { capital: 999 }, { capital: before.capital, lockCapital: true }],
      ['leverage under lock', { leverage: 3, sizeByLeverage: false }, { leverage: 40, sizeByLeverage: true }],
      ['stop under lock', { stopAtr: 0.2, useAtr: true, atrLen: 5 }, { stopAtr: 0.4, useAtr: false, atrLen: before.atrLen }],
      ['take-profit under lock', { tpPct: 2, tpAtr: 1 }, { tpPct: 0.75, tpAtr: 0 }],
      ['capital with its lock opened', { capital: 999, lockCapital: false }, { capital: 999, lockCapital: false }],
      ['take-profit with its lock opened', { tpPct: 2, lockTp: false }, { tpPct: 2, lockTp: false }],
      ['closing a lock again', { lockTp: true }, { lockTp: true, tpPct: 2 }],
    ];
    for (const [name, patch, expected] of cases) {
      s().setCfg(patch);
      expect(s().cfg, name).toMatchObject(expected);
    }
  });

  it('clamps the stop to the safe stop of the leverage', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    s().setCfg({ lockStop: false, stopAtr: 2.5, lockTp: false, tpPct: 0 });
    expect(s().cfg.stopAtr).toBe(0.885);
  });

  it('moves the higher timeframe along with the timeframe', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    s().setCfg({ timeframe: '4h', useHtfBias: true, htfTimeframe: '1d' });
    s().setCfg({ timeframe: '1d' });
    expect(s().cfg.htfTimeframe).toBe('1w');
    s().setCfg({ timeframe: '15m' });
    expect(s().cfg.htfTimeframe).toBe('1w'); // still higher than 15m
    s().setCfg({ useHtfBias: false, htfTimeframe: '' });
    s().setCfg({ useHtfBias: true });
    expect(s().cfg.htfTimeframe).toBe('4h');
  });

  it('drops the hints of edited fields only', async () => {
    const { store } = await deskForTest();
    const hint = { dir: 'up', impact: 'mid', note: 'x' } as const;
    store.setState({ tuneHints: { emaFast: hint, emaSlow: hint } });
    store.getState().setCfg({ emaFast: 30 });
    expect(store.getState().tuneHints).toEqual({ emaSlow: hint });
  });
});

describe('history', () => {
  it('caps undo at 40 entries and restores the configuration before a load, then runs', async () => {
    const { store, rules } = await deskForTest();
    const s = () => store.getState();
    const ids = rules.tables().presets.map((p) => p.id);
    for (let i = 0; i < 45; i++) {
      s().setCfg({ name: `Schritt ${i}` });
      s().loadPreset(ids[i % ids.length]); // each load supersedes the previous run
    }
    await settled(store);
    expect(s().cfgPast.length).toBe(40);
    const beforeLoad = s().cfgPast.at(-1)!;
    s().undoCfg();
    expect(s().cfg).toEqual(beforeLoad);
    expect(s().running).toBe(true);
    expect(s().cfgFuture.length).toBe(1);
    await settled(store);
    s().redoCfg();
    expect(s().cfgFuture.length).toBe(0);
    await settled(store);
    expect(s().result).not.toBeNull();
  });
});

describe('saved strategies and slots', () => {
  it('saves under the trimmed name, most recent first, and reads back after a restart', async () => {
    const { store, storage, rules } = await deskForTest();
    const s = () => store.getState();
    s().setCfg({ name: '  Meine  ' });
    s().saveCurrent();
    s().setCfg({ name: '' });
    s().saveCurrent();
    s().setCfg({ name: 'Meine', emaFast: 9 });
    s().saveCurrent();
    expect(s().saved.map((e) => e.name)).toEqual(['Meine', 'Strategie']);
    expect(s().saved[0].cfg.emaFast).toBe(9);
    expect(s().saved[1].cfg.name).toBe('Strategie');

    const again = await deskForTest({ storage, rules });
    again.store.getState().init();
    await new Promise((r) => setTimeout(r, 20));
    expect(again.store.getState().saved).toEqual(s().saved);
    // Without a slots key the slots are the first three saved strategies.
    expect(again.store.getState().slots.map((x) => x?.name ?? null)).toEqual(['Meine', 'Strategie', null]);
  });

  it('reads slots, hidden presets and the collapse state, tolerating anything malformed', async () => {
    const storage = new MemoryStorage();
    storage.items.set(STORAGE_KEYS.saved, '{kein json');
    storage.items.set(STORAGE_KEYS.slots, JSON.stringify([null, { name: 'B', cfg: { emaFast: 11 } }]));
    storage.items.set(STORAGE_KEYS.hiddenPresets, JSON.stringify(['v2', 3, null, 'h1']));
    storage.items.set(STORAGE_KEYS.setupCollapsed, '1');
    const { store } = await deskForTest({ storage });
    store.getState().init();
    await new Promise((r) => setTimeout(r, 20));
    const st = store.getState();
    expect(st.saved).toEqual([]);
    expect(st.slots[0]).toBeNull();
    expect(st.slots[1]?.name).toBe('B');
    expect(st.slots[1]?.cfg.emaFast).toBe(11);
    expect(st.slots[1]?.cfg.emaSlow).toBe(55); // completed from the base record
    expect(st.slots[2]).toBeNull();
    expect(st.hiddenPresets).toEqual(['v2', 'h1']);
    expect(st.setupCollapsed).toBe(true);
  });

  it('has what was kept from the start, so an edit before the worker answers keeps it', async () => {
    const storage = new MemoryStorage();
    storage.items.set(STORAGE_KEYS.hiddenPresets, JSON.stringify(['v2']));
    storage.items.set(STORAGE_KEYS.saved, JSON.stringify([{ name: 'Alt', cfg: { emaFast: 11 } }]));
    const { store, rules } = await deskForTest({ storage });
    const s = () => store.getState();
    expect(s().hiddenPresets).toEqual(['v2']);
    expect(s().saved.map((e) => e.name)).toEqual(['Alt']);
    const other = rules.tables().presets.find((p) => p.id !== 'v2')!.id;
    s().init();
    // Before the start's reads from the worker come back.
    s().hidePreset(other);
    s().setCfg({ name: 'Neu' });
    s().saveCurrent();
    await new Promise((r) => setTimeout(r, 20));
    expect(s().hiddenPresets).toEqual(['v2', other]);
    expect(JSON.parse(storage.items.get(STORAGE_KEYS.hiddenPresets)!)).toEqual(['v2', other]);
    expect(s().saved.map((e) => e.name).sort()).toEqual(['Alt', 'Neu']);
    expect((JSON.parse(storage.items.get(STORAGE_KEYS.saved)!) as { name: string }[]).map((e) => e.name).sort()).toEqual(['Alt', 'Neu']);
  });

  it('changes nothing when the browser refuses the write', async () => {
    const { store, storage } = await deskForTest();
    const s = () => store.getState();
    s().saveCurrent();
    s().saveSlot(1);
    storage.refuse = true;
    const saved = s().saved;
    const slots = s().slots;
    s().setCfg({ name: 'Neu' });
    s().saveCurrent();
    s().saveSlot(1);
    s().removeSaved(saved[0].name);
    expect(s().saved).toBe(saved);
    expect(s().slots).toBe(slots);
    // Hiding a preset and collapsing ignore a refused write.
    s().hidePreset('v2');
    s().hidePreset('gibt-es-nicht');
    s().toggleSetup();
    expect(s().hiddenPresets).toEqual(['v2']);
    expect(s().setupCollapsed).toBe(true);
  });

  it('tells the user once when a save is refused, and again after a save went through', async () => {
    const { store, storage } = await deskForTest();
    const s = () => store.getState();
    storage.refuse = true;
    s().saveCurrent();
    expect(s().error).toBe(SAVE_FAILED);
    store.setState({ error: null });
    s().saveSlot(0);
    s().toggleSetup();
    expect(s().error).toBeNull();
    storage.refuse = false;
    s().saveCurrent();
    storage.refuse = true;
    s().hidePreset('v2');
    expect(s().error).toBe(SAVE_FAILED);
  });

  it('names a slot after the configuration or its number', async () => {
    const { store, storage } = await deskForTest();
    const s = () => store.getState();
    s().setCfg({ name: ' ' });
    s().saveSlot(2);
    expect(s().slots[2]?.name).toBe('Preset 3');
    expect(s().slots[2]?.cfg.name).toBe(' ');
    expect(JSON.parse(storage.getItem(STORAGE_KEYS.slots)!)).toHaveLength(3);
  });
});

/** An engine whose bar requests wait until the test lets each one go. */
function gatedEngine(inner: EngineClient) {
  const gates: { go: () => void; fail: (e: Error) => void }[] = [];
  const engine: EngineClient = {
    ...inner,
    barsForConfig: (cfg) =>
      new Promise<WindowedBars>((resolve, reject) => {
        gates.push({
          go: () => void inner.barsForConfig(cfg).then(resolve, reject),
          fail: reject,
        });
      }),
  };
  return { engine, gates };
}

describe('run frame', () => {
  it('publishes only the newest run; a stale run drops its result and its error', async () => {
    const { client } = await localEngine();
    const { engine, gates } = gatedEngine(client);
    const { store } = await deskForTest({ engine });
    const s = () => store.getState();
    s().setCfg({ timeframe: '4h' });
    s().run();
    expect(s()).toMatchObject({ running: true, status: 'Backtest …', mobileTab: 'charts', error: null });
    await new Promise((r) => setTimeout(r, 0));
    s().setCfg({ timeframe: '1d' });
    s().run(false);
    await new Promise((r) => setTimeout(r, 0));
    gates[1].go();
    await settled(store);
    const published = s().result;
    expect(published).not.toBeNull();
    expect(s().bars.timeframe).toBe('1d');
    gates[0].fail(new Error('alter Fehler'));
    await new Promise((r) => setTimeout(r, 20));
    expect(s().error).toBeNull();
    expect(s().result).toBe(published);
  });

  it('fails a window of fewer than 20 candles with the verbatim message', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    s().setCfg({ timeframe: '1d', sampleWindow: 'custom', sampleFrom: '2020-01-01', sampleTo: '2020-01-03' });
    s().run();
    await settled(store);
    expect(s().error).toBe('Zeitraum zu kurz — weniger als 20 Kerzen.');
    expect(s().result).toBeNull();
  });

  it('reports the loader message of a missing intraday file', async () => {
    const { client } = await localEngine(async () => new Response('x', { status: 404 }));
    const { store } = await deskForTest({ engine: client });
    store.getState().setCfg({ timeframe: '1m' });
    store.getState().run();
    expect(store.getState().status).toBe('1-Minuten-Daten …');
    await settled(store);
    expect(store.getState().error).toBe('1-Minuten-Daten konnten nicht geladen werden');
  });
});

describe('loading, clearing and selection', () => {
  it('loads a preset under the locks, clears wf, and runs; a saved strategy and a slot likewise', async () => {
    const { store, rules } = await deskForTest();
    const s = () => store.getState();
    store.setState({ wf: { folds: [] }, tuneSummary: 'alt', tuneHints: { emaFast: { dir: 'up', impact: 'mid', note: '' } } });
    s().loadPreset('h1');
    expect(s()).toMatchObject({ wf: null, tuneSummary: null, tuneHints: {}, running: true, mobileTab: 'charts' });
    expect(s().cfg).toMatchObject({ timeframe: '1h', capital: 5, leverage: 40, tpPct: 0.75, stopAtr: 0.4 });
    await settled(store);
    expect(s().result).not.toBeNull();
    expect(s().error).toBeNull();

    s().loadPreset('gibt-es-nicht');
    expect(s().running).toBe(false);

    s().setCfg({ name: 'Gesichert', timeframe: '1d' });
    s().saveCurrent();
    s().saveSlot(0);
    s().clearFields();
    expect(s()).toMatchObject({ result: null, mc: null, wf: null, error: null, selected: [], tuneHints: {} });
    expect(s().cfg).toEqual(rules.clearedConfig());
    s().loadSaved('Gesichert');
    expect(s().cfg).toMatchObject({ name: 'Gesichert', timeframe: '1d' });
    await settled(store);
    s().clearFields();
    s().loadSlot(0);
    expect(s().cfg.timeframe).toBe('1d');
    await settled(store);
    s().loadSlot(2);
    s().loadSaved('fehlt');
    expect(s().running).toBe(false);
  });

  it('marks winners, losers, single trades and none', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    // A risk-mode account (sizing is guarded by the leverage lock): the cleared record's 5 USDC
    // fixed margin stops after its first losses.
    s().setCfg({ timeframe: '4h', lockCapital: false, lockLeverage: false, capital: 1000, sizeByLeverage: false });
    s().selectWinners();
    expect(s().selected).toEqual([]);
    s().run();
    await settled(store);
    const trades = s().result!.trades;
    expect(trades.length).toBeGreaterThan(5);
    s().selectWinners();
    expect(s().selected).toEqual(trades.filter((t) => t.pnl > 0).map((t) => t.id));
    s().selectLosers();
    expect(s().selected).toEqual(trades.filter((t) => t.pnl <= 0).map((t) => t.id));
    s().clearSelected();
    s().toggleSelected(trades[0].id);
    s().toggleSelected(trades[1].id);
    s().toggleSelected(trades[0].id);
    expect(s().selected).toEqual([trades[1].id]);
    s().run(false);
    await settled(store);
    expect(s().selected).toEqual([]);
  });
});

describe('runMonteCarlo', () => {
  it('computes 4000 paths at once on a result with enough trades', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    s().setCfg({ timeframe: '4h', lockCapital: false, lockLeverage: false, capital: 1000, sizeByLeverage: false });
    s().run(false);
    await settled(store);
    expect(s().mc?.nPaths).toBe(2000);
    s().setMobileTab('trades');
    s().runMonteCarlo();
    await new Promise((r) => setTimeout(r, 200));
    expect(s().running).toBe(false);
    expect(s().mc?.nPaths).toBe(4000);
    expect(s().mobileTab).toBe('charts');
    expect(s().tuneSummary).toBe(`${s().mc!.blurb} 4000 Pfade, Bootstrap + Reihenfolge.`);
  });

  it('runs the backtest first without a result, and explains a sample that is too small', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    // Five days of daily bars cannot give six trades.
    s().setCfg({ timeframe: '1d', sampleWindow: 'custom', sampleFrom: '2024-01-01', sampleTo: '2024-01-05' });
    s().runMonteCarlo();
    expect(s().status).toBe('Backtest, danach Monte Carlo …');
    await settled(store);
    expect(s().error).toBeNull();
    expect(s().result).not.toBeNull();
    expect(s().mc).toBeNull();
    expect(s().tuneSummary).toBe('Weniger als 6 Trades — Monte Carlo braucht eine Stichprobe.');
  });
});

describe('init', () => {
  it('leaves the initial state in place when the engine cannot answer', async () => {
    const { client } = await localEngine();
    const storage = new MemoryStorage();
    storage.items.set(STORAGE_KEYS.setupCollapsed, '1');
    const broken = { ...client, base4h: () => Promise.reject(new Error('kaputt')) };
    const { store } = await deskForTest({ engine: broken, storage });
    const before = store.getState();
    store.getState().init();
    await new Promise((r) => setTimeout(r, 20));
    expect(store.getState()).toEqual(before);
  });

  it('starts with the cleared configuration and the span of the built-in series', async () => {
    const { store, rules } = await deskForTest();
    const st = store.getState();
    expect(st.cfg).toEqual(rules.clearedConfig());
    expect(st.bars.length).toBeGreaterThan(10000);
    expect(st.sampleStart).toBe(st.bars.first);
    expect(st.sampleEnd).toBe(st.bars.last);
    expect(st).toMatchObject({ result: null, running: false, mobileTab: 'setup', selected: [], cfgPast: [] });
  });
});

describe('extension seam', () => {
  it('gives later tools the run frame: status, fallback text, token', async () => {
    const { store } = await deskForTest({
      extend: (kit) => () => ({
        probe: (fail: boolean) =>
          kit.runFrame({
            status: 'Sucht …',
            cfg: { ...kit.rules.clearedConfig(), timeframe: '4h' },
            fallback: 'Suche fehlgeschlagen',
            compute: async (win) => {
              if (fail) throw new Error('');
              return { tuneSummary: `${win.bars.length} Kerzen` };
            },
          }),
      }),
    });
    const { probe } = store.getState();
    const first = probe(true);
    expect(store.getState()).toMatchObject({ running: true, status: 'Sucht …' });
    await first;
    expect(store.getState()).toMatchObject({ running: false, status: null, error: 'Suche fehlgeschlagen' });
    await probe(false);
    expect(store.getState().error).toBeNull();
    expect(store.getState().tuneSummary).toMatch(/^\d+ Kerzen$/);
  });
});

describe('research action seam', () => {
  const desk = () =>
    deskForTest({
      extend: (kit) => () => ({
        find: (check: string | null) =>
          kit.researchAction({
            status: 'Sucht …',
            fallback: 'Suche fehlgeschlagen',
            check: () => check,
            search: async (cfg, win) => {
              const found = { ...cfg, emaFast: 7, capital: 999 };
              return { cfg: found, result: await kit.engine.backtest(win.bars, found), summary: 'gefunden' };
            },
          }),
      }),
    });

  it('snapshots first, then publishes the found configuration through the locks', async () => {
    const { store } = await desk();
    const before = store.getState().cfg;
    store.getState().find(null);
    expect(store.getState()).toMatchObject({ running: true, status: 'Sucht …' });
    expect(store.getState().cfgPast.at(-1)).toEqual(before);
    await settled(store);
    const s = store.getState();
    expect(s).toMatchObject({ error: null, tuneSummary: 'gefunden', mobileTab: 'charts', selected: [], wf: null });
    expect(s.cfg.emaFast).toBe(7);
    expect(s.cfg.capital).toBe(before.lockCapital ? before.capital : 999);
    expect(s.result).not.toBeNull();
  });

  it('a failed input check publishes its message and starts nothing', async () => {
    const { store } = await desk();
    store.getState().find('Ziel fehlt');
    expect(store.getState()).toMatchObject({ running: false, error: 'Ziel fehlt', tuneSummary: null, cfgPast: [] });
  });
});

describe('research job', () => {
  it('cancelJob stops the job in progress and clears it', async () => {
    const { store } = await deskForTest();
    let cancelled = 0;
    store.setState({ job: { kind: 'improve', done: 3, total: 10, cancel: () => cancelled++ } });
    store.getState().cancelJob();
    store.getState().cancelJob();
    expect(cancelled).toBe(1);
    expect(store.getState().job).toBeNull();
  });
});
