import { describe, expect, it } from 'vitest';
import type { BacktestResult, MonteCarloResult } from '../../../engine/types';
import {
  builtinDataLine,
  exhaustedText,
  foldRow,
  histTitle,
  keyFigures,
  mcFigures,
  mcVerdict,
  positionLine,
  runningText,
  wfFootline,
  wfHeadline,
  wfVerdict,
  type WalkForwardFold,
} from './overviewTexts';

const result = {
  final: 1234.5,
  totalReturn: 0.2346,
  cagr: -0.012,
  maxDd: 0,
  sharpe: 1.234,
  profitFactor: Infinity,
  winRate: 0.5,
  nWins: 10,
  nLosses: 10,
  longPnl: 250.456,
  shortPnl: -1500,
  equity: [
    { t: 0, v: 1000 },
    { t: 365 * 86_400, v: 1234.5 },
  ],
  nTrades: 40,
} as BacktestResult;

describe('keyFigures', () => {
  it('values and tones of the nine cards', () => {
    expect(keyFigures(result).map((f) => [f.label, f.value, f.tone])).toEqual([
      ['Endkapital', '1.235 USDC', null],
      ['Total Return', '+23.5%', 'gain'],
      ['CAGR', '\u22121.2%', 'loss'],
      ['Max Drawdown', '+0.0%', 'loss'],
      ['Sharpe', '1.23', null],
      ['Profit Factor', '–', null],
      ['Trades / WR', '40 · 50.0%', null],
      ['Wins / Loss', '10 / 10', 'gain'],
      ['Long / Short', '250,46 USDC / \u22121.500 USDC', null],
    ]);
  });

  // Thirty days and thirty trades are the edges: from there on the figures stand as they are.
  it.each([
    { name: 'a year, 40 trades', span: 365, trades: 40, cagr: '\u22121.2%', cagrTitle: undefined, note: undefined },
    { name: 'exactly 30 days, 30 trades', span: 30, trades: 30, cagr: '\u22121.2%', cagrTitle: undefined, note: undefined },
    { name: 'one week, one trade', span: 7, trades: 1, cagr: '–', cagrTitle: 'Zeitraum unter 30 Tagen', note: 'kleine Stichprobe' },
    { name: '29 trades', span: 365, trades: 29, cagr: '\u22121.2%', cagrTitle: undefined, note: 'kleine Stichprobe' },
  ])('short window and small sample: $name', ({ span, trades, cagr, cagrTitle, note }) => {
    const figures = keyFigures({ ...result, nTrades: trades, equity: [{ t: 0, v: 1 }, { t: span * 86_400, v: 1 }] });
    expect([figures[2].value, figures[2].title]).toEqual([cagr, cagrTitle]);
    expect(figures[6].note).toBe(note);
  });

  it('more losses than wins turn Wins / Loss to loss; a small end capital keeps cents', () => {
    const figures = keyFigures({ ...result, nWins: 3, nLosses: 4, final: 999.994 });
    expect(figures[7].tone).toBe('loss');
    expect(figures[0].value).toBe('999,99 USDC');
  });
});

describe('builtinDataLine', () => {
  it.each([
    [{ '4h': 1_778_990_400, '5m': 1_771_520_100 }, 'Eingebaute Daten bis 17.05.2026 (4h) · 19.02.2026 (5m) — Backtest starten'],
    [{ '4h': 1_778_990_400, '5m': 0 }, 'Eingebaute Daten bis 17.05.2026 (4h) — Backtest starten'],
  ])('%j', (ends, text) => expect(builtinDataLine({ dataEnd: (tf) => ends[tf as '4h' | '5m'] })).toBe(text));
});

describe('exhaustedText', () => {
  it.each([
    [{ exhaustedAt: 1_710_201_600 }, 'Konto aufgebraucht: ab 12.03.2024 deckt das Konto die Margin der nächsten Position nicht mehr — danach keine Trades.'],
    [{ exhaustedAt: null }, null],
    [{}, null],
  ])('%j', (r, text) => expect(exhaustedText(r)).toBe(text));
});

describe('positionLine', () => {
  it.each([
    [{ sizeByLeverage: false, capital: 5, leverage: 40, tpPct: 0.75 }, 'Isolated 5 USDC × 40× = 200 USDC Notional je Trade · TP 0,75% ≈ 1,50 USDC vor Fees. Size compoundet nicht mit dem Konto.'],
    [{ sizeByLeverage: true, capital: 2500.5, leverage: 2.5, tpPct: 0 }, 'Isolated 2.500,5 USDC × 2.5× = 6.251,25 USDC Notional je Trade. Size compoundet nicht mit dem Konto.'],
    [{ sizeByLeverage: false, capital: 100, leverage: 3, tpPct: 1.23456 }, 'Isolated 100 USDC × 3× = 300 USDC Notional je Trade · TP 1,2346% ≈ 3,70 USDC vor Fees. Size compoundet nicht mit dem Konto.'],
    [{ sizeByLeverage: false, capital: 1000, leverage: 3, tpPct: 1 }, null],
  ])('%j', (cfg, line) => {
    expect(positionLine(cfg)).toBe(line);
  });
});

describe('runningText', () => {
  it.each([
    [null, '15m', 'Backtest läuft (Intraday, einen Moment) …'],
    ['', '1m', 'Backtest läuft (Intraday, einen Moment) …'],
    [null, '1h', 'Backtest läuft …'],
    ['Auto-Tune sucht bessere Parameter …', '5m', 'Auto-Tune sucht bessere Parameter …'],
  ])('%s on %s', (status, tf, text) => {
    expect(runningText(status, tf)).toBe(text);
  });
});

const fold: WalkForwardFold = {
  i: 1,
  trainFrom: 0,
  trainTo: 0,
  testFrom: Date.UTC(2024, 0, 5) / 1000,
  testTo: Date.UTC(2024, 2, 31, 20) / 1000,
  isN: 10,
  isWr: 0.6,
  isPf: 1.5,
  isPnl: 10,
  oosN: 7,
  oosWr: 0.53,
  oosPf: 1.234,
  oosPnl: -99.999,
  pass: false,
};

describe('walk-forward', () => {
  it('a fold row', () => {
    expect(foldRow(fold)).toEqual({
      i: 1,
      test: '05.01.2024 – 31.03.2024',
      isWr: '60%',
      oosWr: '53%',
      oosWrTone: 'gain',
      oosPf: '1.23',
      oosPnl: '\u2212100,00 USDC',
      oosPnlTone: 'loss',
      oosN: 7,
      pass: false,
    });
  });

  it.each([
    [0.53, 'gain'],
    [0.51, 'loss'],
  ])('OOS WR %s against IS WR 0.60 is %s', (oosWr, tone) => {
    expect(foldRow({ ...fold, oosWr }).oosWrTone).toBe(tone);
  });

  it('headline, foot line and verdicts', () => {
    const wf = { folds: [fold, fold, fold], foldsPass: 2, efficiency: 0.456, oosWr: 0.5534, oosPf: 1.2, oosWins: 12, oosLosses: 9, verdict: 'maessig' };
    expect(wfHeadline(wf)).toBe(' · 2/3 Fenster · Effizienz 46 %');
    expect(wfFootline(wf)).toBe('OOS-WR 55.3 % · PF 1.20 · 12 W / 9 L in ungesehenen Fenstern. Trainingsstrecken zählen nicht.');
    expect(['robust', 'maessig', 'schwach'].map((v) => wfVerdict(v))).toEqual([
      { label: 'robust', tone: 'gain' },
      { label: 'mäßig robust', tone: 'muted' },
      { label: 'schwach / überangepasst', tone: 'loss' },
    ]);
    expect(mcVerdict('schwach')).toEqual({ label: 'anfällig', tone: 'loss' });
  });
});

describe('Monte Carlo', () => {
  const mc = { pProfit: 0.55, pRuin: 0.0801, medianFinal: 100, p5Final: 84.9 } as MonteCarloResult;
  it('cards and tones against the capital', () => {
    expect(mcFigures(mc, 100).map((f) => [f.value, f.tone])).toEqual([
      ['55%', 'gain'],
      ['8.0%', 'loss'],
      ['100,00 USDC', 'gain'],
      ['84,90 USDC', 'loss'],
    ]);
  });
  it('histogram tooltip', () => {
    expect(histTitle({ mid: 1234.5, share: 0.126 })).toBe('1.234,50 USDC · 13 %');
  });
});
