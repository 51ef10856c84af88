// The goal searches of the experimental panel on the real core, the searches running in-process
// (the page runs the same core in its research worker): checks, status texts, publication rules.
import { describe, expect, it } from 'vitest';
import { deskResearch } from '../src/app/store/searches';
import { localResearchClient } from '../src/engine/research';
import type { StrategyConfig } from '../src/engine/types';
import { deskForTest, loadCore, localEngine, settled } from './harness';

async function goalDesk(cfg: Partial<StrategyConfig> = {}) {
  const { client } = await localEngine();
  const research = localResearchClient(client, await loadCore());
  const desk = await deskForTest({ engine: client, research: deskResearch(research) });
  desk.store.getState().setCfg({ timeframe: '4h', sampleWindow: '1y', ...cfg } as Partial<StrategyConfig>);
  return desk;
}

describe('goal-search checks', () => {
  it('refuse targets out of range with their message and start nothing', async () => {
    const { store } = await goalDesk();
    const s = () => store.getState();
    const rows: [() => void, string][] = [
      [() => (s().setCfg({ targetWinRate: 97 }), s().seekWinRate()), 'Wunsch-WR zwischen 20 und 95 eintragen.'],
      [() => (s().setCfg({ targetWinRate: 19.9 }), s().seekWinRate()), 'Wunsch-WR zwischen 20 und 95 eintragen.'],
      [
        () => (s().setCfg({ targetWins: 3, targetLosses: 2 }), s().seekWinLoss()),
        'WINS mindestens 1, LOSS mindestens 0, zusammen mindestens 6 Trades.',
      ],
      [
        () => (s().setCfg({ targetWins: 0.4, targetLosses: 8 }), s().seekWinLoss()),
        'WINS mindestens 1, LOSS mindestens 0, zusammen mindestens 6 Trades.',
      ],
      [() => s().seekImpulse(19.4), 'Kurssprung zwischen 20 und 20 000 USDC eintragen.'],
      [() => s().seekImpulse(20000.6), 'Kurssprung zwischen 20 und 20 000 USDC eintragen.'],
    ];
    for (const [start, message] of rows) {
      s().setCfg({ targetWinRate: 60 });
      start();
      expect(s().error).toBe(message);
      expect(s().tuneSummary).toBeNull();
      expect(s().running).toBe(false);
      expect(s().job).toBeNull();
    }
  });
});

describe('goal searches', () => {
  it('win rate: status, one undo step, winner and summary with its walk-forward report', async () => {
    const { store } = await goalDesk({ targetWinRate: 62.5 });
    const s = () => store.getState();
    const past = s().cfgPast.length;
    const capital = s().cfg.capital;
    s().seekWinRate();
    expect(s().status).toBe('Suche Setup mit 62,5 % Winrate …');
    expect(s().job?.kind).toBe('seekWinRate');
    await settled(store);
    expect(s().error).toBeNull();
    expect(s().cfgPast.length).toBe(past + 1);
    expect(s().tuneSummary).toMatch(/^(Ziel 62,5 % erreicht: |Kein Setup mit 62,5 % bei mind\. 12 Trades\. )/);
    expect(s().wf).not.toBeNull();
    expect(s().mobileTab).toBe('charts');
    expect(s().cfg.capital).toBe(capital);
  }, 120_000);

  it('wins and losses: the window label in the status', async () => {
    const { store } = await goalDesk({ targetWins: 12.4, targetLosses: 8 });
    const s = () => store.getState();
    s().seekWinLoss();
    expect(s().status).toBe('Suche Setup mit 12 Wins / 8 Losses · 1 Jahr …');
    await settled(store);
    expect(s().tuneSummary).toMatch(/^(Ziel 12 W \/ 8 L im Zeitraum 1 Jahr erreicht: |Kein Setup mit 12 W \/ 8 L im Zeitraum 1 Jahr \(Ziel 20 Trades\))/);
  }, 120_000);

  it('best timeframe: the timeframe is published at the start, a stop takes it back', async () => {
    const { store } = await goalDesk();
    const s = () => store.getState();
    s().seekBestTf('8h');
    expect(s().cfg.timeframe).toBe('8h');
    expect(s().status).toBe('Suche bestes Setup auf 8h (BOS/CHOCH/FVG/Breaker/Divergenz, Scalp/Swing) …');
    s().cancelJob();
    expect(s().cfg.timeframe).toBe('4h');
    expect(s().running).toBe(false);

    s().seekBestTf('8h');
    await settled(store);
    expect(s().error).toBeNull();
    expect(s().cfg.timeframe).toBe('8h');
    expect(s().cfg.name).toBe('Best 8h');
    expect(s().tuneSummary).toMatch(/^Best Timeframe 8h · Swing: \d+ W \/ \d+ L /);
  }, 120_000);

  it('win streak: its own window, the locks of before, no walk-forward report', async () => {
    const { store } = await goalDesk({ lockTp: false, lockStop: false });
    const s = () => store.getState();
    s().setCfg({ tpPct: 1.3 });
    s().setCfg({ lockTp: true });
    s().seekWinStreak('4h', false, 'custom', '2025-01-01', '');
    expect(s().status).toBe('Win-Streak auf 4h · Datum …: längste Gewinnserie über alle Strategien …');
    expect(s().cfg.sampleWindow).toBe('custom');
    expect(s().cfg.sampleFrom).toBe('2025-01-01');
    await settled(store);
    expect(s().error).toBeNull();
    expect(s().wf).toBeNull();
    expect(s().cfg.tpPct).toBe(1.3);
    expect(s().cfg.lockTp).toBe(true);
    expect(s().cfg.sampleWindow).toBe('custom');
    expect(s().tuneSummary).toMatch(/^Win-Streak 4h · Swing · 2025-01-01 – .*Schlösser akzeptiert\./);
  }, 120_000);

  it('price jumps with fixed values and open locks keep the fixed values', async () => {
    const { store } = await goalDesk({ lockTp: false, lockStop: false, lockLeverage: false });
    const s = () => store.getState();
    s().seekImpulse(599.6, { capital: 500, leverage: 20, tpPct: 0.5, slPct: 0.3 });
    expect(s().status).toBe('Suche Sprünge von 600 USDC auf 4h ohne Rücksetzer/CHOCH …');
    await settled(store);
    expect(s().error).toBeNull();
    expect(s().cfg.tpPct).toBe(0.5);
    expect(s().cfg.stopAtr).toBe(0.3);
    expect(s().cfg.useAtr).toBe(false);
    expect(s().tuneSummary).toMatch(/saubere Sprünge .*TP 0\.5 % \(fix\)\. SL 0\.3 % \(fix\)\./);
  }, 120_000);

  it('walk-forward search, and a superseded search publishes nothing', async () => {
    const { store } = await goalDesk();
    const s = () => store.getState();
    s().seekWalkForward();
    await settled(store);
    expect(s().cfg.name).toBe('Walk-Forward');
    expect(s().tuneSummary).toMatch(/^Walk-Forward Suche \(\d+ Tests, gleiche Parameter in allen Fenstern\)\. /);
    const summary = s().tuneSummary;

    s().seekWinStreak('4h', true, '1y', '', '');
    s().run(); // a newer run takes over
    await settled(store);
    expect(s().tuneSummary).toBe(summary);
    expect(s().job).toBeNull();
    expect(s().cfg.name).toBe('Walk-Forward');
  }, 120_000);
});
