import { describe, expect, it } from 'vitest';
import type { FeatureAverages, Recipe, TradeFeatures } from '../../../engine/analysis';
import type { StrategyConfig } from '../../../engine/types';
import { stepSort, UNSORTED, type SortState } from '../../controls/sortState';
import {
  appliedLines,
  averageRow,
  averageTiles,
  de,
  fibText,
  orderRows,
  paLabel,
  patchSummary,
  pickedRecipe,
  pullbackLabel,
  recipeFit,
  recipeKicker,
  signedPct,
  zoneLabel,
  type AnalyzeSortKey,
} from './analyzeTexts';

const book = { title: '151 Trading Strategies', authors: 'Kakushadze & Serur', year: 2018, ssrn: '3247865' };

function row(id: string, side: 'long' | 'short', pnl: number, pnlPct: number): TradeFeatures {
  const nulls = Object.fromEntries(
    ['entry', 'macd', 'macdSignal', 'macdHist', 'rsi', 'volume', 'atr', 'atrPct', 'adx', 'plusDi', 'minusDi', 'vwap',
     'vwapDist', 'cvd', 'cvdEma', 'poc', 'vah', 'val', 'fib', 'fibMark', 'ema9Dist', 'paDist', 'compress'].map((k) => [k, null]),
  );
  return { ...nulls, id, side, entryTime: 0, pnl, pnlPct, zone: '—', pullback: '—', pa: '—' } as TradeFeatures;
}

const recipe = (id: string, section: string, score: number, patch: Partial<StrategyConfig> = {}): Recipe => ({
  id,
  section,
  title: id,
  family: 'trend',
  formula: '',
  eq: '(1)',
  score,
  why: 'weil',
  patch,
});

describe('labels', () => {
  it.each([
    [zoneLabel, 'vah', 'über VAH'],
    [zoneLabel, 'val', 'unter VAL'],
    [zoneLabel, 'va', 'in VA'],
    [zoneLabel, '—', '—'],
    [pullbackLabel, 'weak', 'flach · stark'],
    [pullbackLabel, 'normal', 'normal'],
    [pullbackLabel, 'stronger', 'tiefer'],
    [pullbackLabel, 'strong', 'tief · schwach'],
    [pullbackLabel, '', '—'],
    [paLabel, 'qm', 'QM'],
    [paLabel, 'fake', 'Fakeout'],
    [paLabel, 'flip', 'S/R-Flip'],
    [paLabel, 'x', '—'],
  ])('%o(%s) = %s', (label, id, text) => expect(label(id)).toBe(text));
});

describe('numbers', () => {
  it.each([
    [de(1234.567, 1), '1.234,6'],
    [de(-0.04, 1), '0,0'],
    [de(null, 1), '–'],
    [de(Number.NaN, 0), '–'],
    [signedPct(1.234, 1.234), '+1,23%'],
    [signedPct(-0.5, -0.5, ' %'), '−0,50 %'],
    [signedPct(3, -1), '−3,00%'],
    [signedPct(null, 1), '–'],
    [fibText({ ...row('a', 'long', 1, 1), fib: 62, fibMark: 61.8 }), '61,8'],
    [fibText({ ...row('a', 'long', 1, 1), fib: 0, fibMark: 50 }), '—'],
  ])('%s → %s', (got, want) => expect(got).toBe(want));
});

describe('orderRows', () => {
  // Oldest first, as the analysis lists them.
  const rows = [row('a', 'long', 5, 1), row('b', 'short', -2, -3), row('c', 'long', 5, 4), row('d', 'short', 1, 0.5)];
  const cases: { name: string; clicks: AnalyzeSortKey[]; ids: string }[] = [
    { name: 'newest first', clicks: [], ids: 'dcba' },
    { name: 'PnL descending, ties newest first', clicks: ['pnl'], ids: 'cadb' },
    { name: 'PnL % descending by the signed move', clicks: ['pnlPct'], ids: 'cadb' },
    { name: 'PnL % ascending', clicks: ['pnlPct', 'pnlPct'], ids: 'bdac' },
  ];
  it.each(cases)('$name', ({ clicks, ids }) => {
    const sort = clicks.reduce<SortState<AnalyzeSortKey>>((s, k) => stepSort(s, k), UNSORTED);
    expect(orderRows(rows, sort).map((r) => r.id).join('')).toBe(ids);
  });
});

describe('patchSummary', () => {
  it.each<[Partial<StrategyConfig>, string]>([
    [{}, 'keine Änderung'],
    [{ useEma: false, useRsi: false }, 'keine Änderung'],
    [
      { useEma: true, emaFast: 10, emaSlow: 30, useTrend: false, useAtr: false, stopAtr: 2, oppositeExit: true },
      'EMA 10/30 · Stop 2 % · Signal-Exit',
    ],
    [{ useMacd: true, macdFast: 12, macdSlow: 26, macdSignal: 9, useTrend: true, emaTrend: 55, useAdx: true, adxMin: 23, useAtr: true },
      'Trend-EMA 55 · MACD 12/26/9 · ADX ≥ 23 · ATR-Stop'],
    [{ useVwap: true, vwapLen: 0 }, 'VWAP Session'],
    [{ useVwap: true, vwapLen: 48 }, 'VWAP 48'],
    [{ useVp: true, useCvd: true }, 'VP VA 70% · CVD-EMA 20'],
    [{ useFib: true, fibBuy: 50, fibSell: 50 }, 'Fib 50/50 · EMA 9'],
    [{ usePa: true, paQm: false, paFake: false, paFlip: false }, 'PA aus'],
    [{ usePa: true, paQm: true, paFake: false }, 'PA QM+Flip'],
    [{ useRsi: true, rsiOversold: 26, rsiOverbought: 75.5, useDonchian: true, donchianLen: 20 }, 'RSI 26/75.5 · Donchian 20'],
    [{ useAtr: false, stopAtr: 0 }, 'keine Änderung'],
  ])('%o', (patch, text) => expect(patchSummary(patch)).toBe(text));
});

describe('recipe card', () => {
  const matches = [recipe('two_ma', '§3.12', 0.84), recipe('pa_qm', 'PA', 1.3), recipe('low_vol', '§3.4', -0.1)];
  it('shows the picked match, else the best', () => {
    expect(pickedRecipe(matches, null)?.id).toBe('two_ma');
    expect(pickedRecipe(matches, 'pa_qm')?.id).toBe('pa_qm');
    expect(pickedRecipe(matches, 'gone')?.id).toBe('two_ma');
    expect(pickedRecipe([], null)).toBeNull();
  });
  it.each([
    [matches[0], 'Tutorial · 151 Trading Strategies', 'Kakushadze & Serur · SSRN 3247865 · Passung 84 %'],
    [matches[1], 'Lernkarte', 'Kakushadze & Serur · SSRN 3247865 · Passung 100 %'],
    [matches[2], 'Tutorial · 151 Trading Strategies', 'Kakushadze & Serur · SSRN 3247865 · Passung 0 %'],
  ])('%#: heading and fit', (r, kicker, fit) => {
    expect(recipeKicker(r, book)).toBe(kicker);
    expect(recipeFit(r, book)).toBe(fit);
  });
  it('message lines after applying', () => {
    expect(appliedLines({ ...matches[0], eq: '' }, { tested: 7, nWins: 12, nTrades: 20 })).toEqual([
      'Tutorial §3.12 two_ma · Gl. —.',
      'weil',
      'Freigegeben: 7 Tests, 12 Wins / 20 Trades auf der Stichprobe.',
      'Backtest mit den neuen Werten läuft.',
    ]);
  });
});

describe('averages', () => {
  const a: FeatureAverages = {
    n: 3, macd: 1, macdSignal: 1, macdHist: -12.34, rsi: 55.55, volume: 1, atr: 1, atrPct: 1, adx: 23.45, plusDi: 21.5,
    minusDi: 18.4, vwapDist: -0.125, cvd: 12345.6, compress: 42.4, fib: 61.5, aboveVwap: 2 / 3, inVa: 1 / 3, brokeVa: 0.5,
    golden: 0.25, aboveEma9: 1, qmShare: 0.125, fakeShare: 0, flipShare: null,
  };
  it('tiles', () => {
    expect(averageTiles(a).map((t) => `${t.label}: ${t.value}`)).toEqual([
      'Ø MACD Hist: -12,3',
      'Ø RSI: 55,6',
      'Ø ADX: 23,5',
      '+DI / −DI: 22 / 18',
      'Ø VWAP Δ: −0,13 %',
      'über VWAP: 67 %',
      'Ø CVD: 12.346',
      'Zone: 50 % Break · 33 % VA',
      'Ø Fib: 62 %',
      'Goldzone: 25 %',
      'auf EMA-9-Seite: 100 %',
      'QM / Fake / Flip: 13 / 0 / – %',
      'Compression: 42 %',
    ]);
  });
  it('table row', () => {
    expect(averageRow(a)).toEqual(['3', '', '', '−0,13%', '12.346', '50% Break', '62%', '25% Gold', '13% QM', '42', '-12,3', '55,6', '23,5', '22']);
  });
});
