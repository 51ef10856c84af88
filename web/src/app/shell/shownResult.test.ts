import { describe, expect, it } from 'vitest';
import type { StrategyConfig } from '../../engine/types';
import { staleText } from './shownResult';

const cfg = { timeframe: '1h', sampleWindow: 'all', sampleFrom: '', sampleTo: '', emaFast: 21 } as unknown as StrategyConfig;
const labels = {
  timeframe: (id: string) => id.toUpperCase(),
  window: (id: string) => ({ all: 'Gesamt', '1m': '1 Monat' })[id] ?? id,
};

describe('staleText', () => {
  it.each([
    { name: 'nothing known', computed: undefined, current: cfg, want: null },
    { name: 'the same values in another object', computed: { ...cfg }, current: { ...cfg }, want: null },
    {
      name: 'timeframe changed: the result keeps its own',
      computed: cfg,
      current: { ...cfg, timeframe: '15m' },
      want: 'Ergebnis gilt für 1H · Gesamt — Einstellungen geändert',
    },
    {
      name: 'any other field',
      computed: { ...cfg, sampleWindow: '1m' },
      current: { ...cfg, sampleWindow: '1m', emaFast: 22 },
      want: 'Ergebnis gilt für 1H · 1 Monat — Einstellungen geändert',
    },
    {
      name: 'an own window in German dates',
      computed: { ...cfg, sampleWindow: 'custom', sampleFrom: '2025-10-01', sampleTo: '2025-10-11' },
      current: cfg,
      want: 'Ergebnis gilt für 1H · 01.10.2025 – 11.10.2025 — Einstellungen geändert',
    },
  ])('$name', ({ computed, current, want }) =>
    expect(staleText(computed as StrategyConfig | undefined, current as StrategyConfig, labels)).toBe(want));
});
