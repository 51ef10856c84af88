import { describe, expect, it } from 'vitest';
import type { Trade } from '../../../engine/types';
import { lookaheadBadge, pinDeltas } from './extrasTexts';

const t0 = Date.UTC(2025, 2, 3, 8) / 1000;
const trade: Trade = {
  id: `${t0}-long-3`, side: 'long', entryTime: t0, exitTime: t0 + 14400, entry: 100, exit: 101,
  notional: 1000, margin: 100, pnl: 10, rMultiple: 1, barsHeld: 1, reason: 'stop',
};

describe('lookaheadBadge', () => {
  const rows = [
    { check: { state: 'running' as const }, text: 'Lookahead-Prüfung läuft …', tone: 'muted' },
    { check: { state: 'failed' as const, message: 'Kerzenspalte "o" fehlt.' }, text: 'Lookahead-Prüfung: Kerzenspalte "o" fehlt.', tone: 'muted' },
    { check: { state: 'done' as const, report: { cuts: 0, checked: 0, clean: true, firstDifference: null } }, text: 'Keine Trades — nichts zu prüfen', tone: 'muted' },
    { check: { state: 'done' as const, report: { cuts: 12, checked: 140, clean: true, firstDifference: null } }, text: 'Kein Vorgriff gefunden (12 Schnitte)', tone: 'gain' },
    { check: { state: 'done' as const, report: { cuts: 1, checked: 3, clean: true, firstDifference: null } }, text: 'Kein Vorgriff gefunden (1 Schnitt)', tone: 'gain' },
    {
      check: { state: 'done' as const, report: { cuts: 12, checked: 140, clean: false, firstDifference: { cutTime: t0 + 28800, tradeId: trade.id, field: 'exit', full: trade, cut: trade } } },
      text: 'Vorgriff: Trade LONG vom 03.03.2025, 08:00 — Ausstiegskurs weicht ab (Schnitt 03.03.2025, 16:00 UTC)',
      tone: 'loss',
    },
    {
      check: { state: 'done' as const, report: { cuts: 12, checked: 140, clean: false, firstDifference: { cutTime: t0, tradeId: trade.id, field: 'missing', full: trade, cut: null } } },
      text: 'Vorgriff: Trade LONG vom 03.03.2025, 08:00 — fehlt im geschnittenen Lauf (Schnitt 03.03.2025, 08:00 UTC)',
      tone: 'loss',
    },
    {
      check: { state: 'done' as const, report: { cuts: 12, checked: 140, clean: false, firstDifference: { cutTime: t0, tradeId: trade.id, field: 'extra', full: null, cut: { ...trade, side: 'short' as const } } } },
      text: 'Vorgriff: Trade SHORT vom 03.03.2025, 08:00 — nur im geschnittenen Lauf (Schnitt 03.03.2025, 08:00 UTC)',
      tone: 'loss',
    },
  ];
  for (const row of rows) {
    it(row.text, () => {
      const badge = lookaheadBadge(row.check);
      expect(badge.text).toBe(row.text);
      expect(badge.tone).toBe(row.tone);
    });
  }
});

describe('pinDeltas', () => {
  it('signs, tones and non-numbers', () => {
    const pinned = { totalReturn: 0.1, maxDd: -0.2, sharpe: 1.5, winRate: 0.5, nTrades: 40 };
    const current = { totalReturn: 0.25, maxDd: -0.3, sharpe: NaN, winRate: 0.5, nTrades: 35 };
    expect(pinDeltas(current, pinned)).toEqual([
      { label: 'Total Return', delta: '+15.0%', tone: 'gain' },
      { label: 'Max Drawdown', delta: '\u221210.0%', tone: 'loss' },
      { label: 'Sharpe', delta: '–', tone: 'muted' },
      { label: 'Win Rate', delta: '+0.0%', tone: 'muted' },
      { label: 'Trades', delta: '\u22125', tone: 'muted' },
    ]);
  });
});
