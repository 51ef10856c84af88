import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore } from '../../../../test/harness';
import { ConfigRules } from '../../../engine/rules';
import type { BacktestResult, StrategyConfig } from '../../../engine/types';
import { botConfigJson, buildBotPrompt } from './botPrompt';

let rules: ConfigRules;
beforeAll(async () => {
  rules = new ConfigRules(await loadCore());
});

/** The cleared desk record with `patch` laid over it, normalised as the panel does. */
function cfgWith(patch: Partial<StrategyConfig> = {}): StrategyConfig {
  return rules.normalizeConfig({ ...rules.clearedConfig(), ...patch });
}

function brief(patch: Partial<StrategyConfig> = {}, result: BacktestResult | null = null, label = '15M'): string {
  const cfg = cfgWith(patch);
  return buildBotPrompt(cfg, result, label, rules.tables().signalFamilies, rules.fixedMargin(cfg));
}

function lines(text: string): string[] {
  return text.split('\n');
}

/** The lines of one "## " section, up to (not including) the blank line that ends it. */
function section(text: string, heading: string): string[] {
  const all = lines(text);
  const start = all.indexOf(heading);
  expect(start, heading).toBeGreaterThanOrEqual(0);
  const end = all.indexOf('', start);
  return all.slice(start + 1, end);
}

function lineStarting(text: string, prefix: string): string {
  const found = lines(text).filter((l) => l.startsWith(prefix));
  expect(found, prefix).toHaveLength(1);
  return found[0];
}

const SIGNALS_OFF: Partial<StrategyConfig> = { useEma: false };

const result: BacktestResult = {
  name: 'x',
  equity: [],
  buyhold: [],
  trades: [],
  initial: 10000,
  final: 12345.6,
  totalReturn: 0.23456,
  cagr: 0.1,
  maxDd: -0.0512,
  sharpe: 1.2345,
  calmar: 0,
  winRate: 0.5555,
  profitFactor: 1.5,
  avgR: 0,
  longPnl: 0,
  shortPnl: 0,
  longN: 7,
  shortN: 3,
  nTrades: 10,
  nWins: 6,
  nLosses: 4,
};

describe('buildBotPrompt: frame', () => {
  it('opens with the title, a rule of 37 "=" and the fixed identity line, and is trimmed', () => {
    const text = brief();
    const all = lines(text);
    expect(all[0]).toBe('DIZ IDAZ — Execution Brief');
    expect(all[1]).toBe('='.repeat(37));
    expect(all[2]).toBe('Du bist DIZ IDAZ auf Hyperliquid MAINNET, nur BTC Perp. ISOLATED, Hebel und anderes wird vom Programm vorgegeben.');
    expect(all[3]).toBe('');
    expect(text).toBe(text.trim());
    expect(all.at(-1)).toBe('3. Warte auf „START PAPER“ oder „START LIVE“.');
  });

  it('lists the sections in order', () => {
    const headings = lines(brief({}, result)).filter((l) => l.startsWith('## '));
    expect(headings).toEqual([
      '## Venue (fest)',
      '## Richtung',
      '## Signal-Indikatoren',
      '## Filter',
      '## Kombinationslogik',
      '## Exit',
      '## Risiko / Isolated',
      '## Execution',
      '## Backtest-Referenz (Lodrin, nur Kontext — nicht als Live-Ziel)',
      '## Maschinenlesbares Config-JSON',
      '## Antwortformat',
    ]);
  });

  it('without a result: no reference block, the JSON follows the execution lines after one blank line', () => {
    const all = lines(brief());
    expect(all.some((l) => l.startsWith('## Backtest-Referenz'))).toBe(false);
    const json = all.indexOf('## Maschinenlesbares Config-JSON');
    expect(all.slice(json - 2, json + 2)).toEqual([
      '- Nach Liquidationsnähe (Equity ≤ 5% Start) Position schließen, nicht neu aufbauen ohne Reset',
      '',
      '## Maschinenlesbares Config-JSON',
      '```json',
    ]);
  });

  it('with a result: four reference lines and one blank line before the JSON', () => {
    const all = lines(brief({}, result));
    const at = all.indexOf('## Backtest-Referenz (Lodrin, nur Kontext — nicht als Live-Ziel)');
    expect(all.slice(at + 1, at + 6)).toEqual([
      '- Endkapital 12.346 USDC bei Start 10.000 USDC (+23.5%)',
      '- CAGR +10.0% · Max DD −5.1% · Sharpe 1.23 · PF 1.50',
      '- Trades 10 · Wins 6 / Loss 4 · WR 55.5% · Long 7 / Short 3',
      '',
      '## Maschinenlesbares Config-JSON',
    ]);
    expect(all[at - 1]).toBe('');
  });

  it('a profit factor the result could not express does not break the brief', () => {
    const text = brief({}, { ...result, profitFactor: null as unknown as number });
    expect(lineStarting(text, '- CAGR')).toContain('PF –');
  });
});

describe('buildBotPrompt: venue and direction', () => {
  const rows: { what: string; patch: Partial<StrategyConfig>; prefix: string; line: string }[] = [
    { what: 'empty name', patch: { name: '' }, prefix: '- Strategie:', line: '- Strategie: „Desk“' },
    { what: 'own name', patch: { name: 'Mein Setup' }, prefix: '- Strategie:', line: '- Strategie: „Mein Setup“' },
    { what: 'window all', patch: { sampleWindow: 'all' }, prefix: '- Fenster', line: '- Fenster (Backtest-Kontext): gesamte Historie' },
    { what: 'window 3m', patch: { sampleWindow: '3m' }, prefix: '- Fenster', line: '- Fenster (Backtest-Kontext): 3 Monate' },
    {
      what: 'custom window',
      patch: { sampleWindow: 'custom', sampleFrom: '2024-01-05', sampleTo: '2024-03-01' },
      prefix: '- Fenster',
      line: '- Fenster (Backtest-Kontext): 2024-01-05 → 2024-03-01',
    },
    { what: 'leverage', patch: { leverage: 40 }, prefix: '- Hebel: 40× —', line: '- Hebel: 40× — vom Desk vorgegeben, nicht ändern, nicht hebeln' },
    { what: 'short off', patch: { allowShort: false }, prefix: '- Short:', line: '- Short: AUS' },
    { what: 'long on', patch: { allowLong: true }, prefix: '- Long:', line: '- Long: AN' },
    { what: 'slope', patch: { shortNeedsDownSlope: true }, prefix: '- Short nur bei', line: '- Short nur bei fallendem EMA-Trend: AN' },
  ];
  it.each(rows)('$what', ({ patch, prefix, line }) => {
    expect(lineStarting(brief(patch), prefix)).toBe(line);
  });

  it('names the timeframe label in the venue and execution sections', () => {
    const text = brief({ timeframe: '4h' }, null, '4H');
    expect(lineStarting(text, '- Timeframe:')).toBe('- Timeframe: 4H');
    expect(lineStarting(text, '- Signal auf Schlusskerze')).toBe('- Signal auf Schlusskerze 4H, Fill auf dem nächsten Open');
  });
});

describe('buildBotPrompt: signals and combination', () => {
  it('with no signal switch: every line AUS, no funding line, do not trade', () => {
    const text = brief(SIGNALS_OFF);
    const signals = section(text, '## Signal-Indikatoren');
    expect(signals).toHaveLength(27);
    for (const l of signals) expect(l).toMatch(/ AUS$/);
    expect(section(text, '## Kombinationslogik')).toEqual(['KEIN Signal-Indikator aktiv — nicht traden.']);
  });

  it('one signal and several signals', () => {
    expect(section(brief(), '## Kombinationslogik')[0]).toMatch(/^Ein Signal-Indikator: Entry genau/);
    expect(section(brief({ useRsi: true }), '## Kombinationslogik')[0]).toMatch(/^Mehrere Signal-Indikatoren: ALLE/);
    // filters do not count as signals
    expect(section(brief({ ...SIGNALS_OFF, useTrend: true, useAdx: true, useHtfBias: true }), '## Kombinationslogik')[0]).toBe(
      'KEIN Signal-Indikator aktiv — nicht traden.',
    );
  });

  it('every family the engine trades is described and counts as a signal on its own', () => {
    const traded = rules.tables().signalFamilies.filter((f) => f.trigger);
    expect(traded).toHaveLength(27);
    for (const f of traded) {
      const text = brief({ ...SIGNALS_OFF, [f.switch]: true });
      expect(section(text, '## Kombinationslogik')[0], f.id).toMatch(/^Ein Signal-Indikator/);
      expect(section(text, '## Signal-Indikatoren').filter((l) => / AN: /.test(l)), f.id).toHaveLength(1);
    }
  });

  const rows: { what: string; patch: Partial<StrategyConfig>; prefix: string; line: string }[] = [
    {
      what: 'EMA cross',
      patch: { emaFast: 45, emaSlow: 110 },
      prefix: '- EMA Cross',
      line: '- EMA Cross AN: EMA(45) kreuzt EMA(110). Long bei Kreuz nach oben, Short nach unten.',
    },
    {
      what: 'VWAP session',
      patch: { useVwap: true, vwapLen: 0 },
      prefix: '- VWAP',
      line: '- VWAP AN: UTC-Session. Long wenn Close VWAP von unten kreuzt (oder ADX kreuzt Minimum bei P > VWAP). Short invers. Nur auf der VWAP-Seite bleiben.',
    },
    { what: 'VWAP rolling', patch: { useVwap: true, vwapLen: 48 }, prefix: '- VWAP', line: expect.stringContaining('- VWAP AN: rollierend 48 Bars.') },
    {
      what: 'volume profile window',
      patch: { useVp: true, vpLookback: 96, vpValueArea: 68 },
      prefix: '- Volume Profile',
      line: '- Volume Profile AN: Fenster 96, Value Area 68 %. Long Close bricht über VAH, Short unter VAL. Alignment: Close vs POC.',
    },
    {
      what: 'CVD',
      patch: { useCvd: true, cvdEma: 20 },
      prefix: '- CVD',
      line: '- CVD AN: Bar-Delta ((C−O)/(H−L))·V, Signal-EMA(20). Long CVD kreuzt EMA nach oben (Buying Pressure), Short nach unten.',
    },
    {
      what: 'Fibonacci wide with extension',
      patch: { useFib: true, fibEma: 9, fibSwing: 5, fibBuy: 61.8, fibSell: 38.2, fibWide: true, fibExt: 134 },
      prefix: '- Fibonacci',
      line:
        '- Fibonacci + EMA(9) AN: Swing-Pivots (0=Low, 1=High), 5-Bar-Bestätigung. Long wenn Preis an 61.8% (auch 50 / 78,6) dreht ' +
        '(Docht taggt, Close darüber, grüne Kerze) UND Close > EMA. Short an 38.2% (auch 50 / 23,6) unter der EMA. ' +
        'Exit wenn Close die EMA gegen die Position kreuzt. Extension-Ziel 134%.',
    },
    {
      what: 'Fibonacci narrow without extension',
      patch: { useFib: true, fibEma: 9, fibSwing: 5, fibBuy: 61.8, fibSell: 38.2, fibWide: false, fibExt: 0 },
      prefix: '- Fibonacci',
      line:
        '- Fibonacci + EMA(9) AN: Swing-Pivots (0=Low, 1=High), 5-Bar-Bestätigung. Long wenn Preis an 61.8% dreht ' +
        '(Docht taggt, Close darüber, grüne Kerze) UND Close > EMA. Short an 38.2% unter der EMA. Exit wenn Close die EMA gegen die Position kreuzt.',
    },
    {
      what: 'price action without sub-rules',
      patch: { usePa: true, paSwing: 5, paTol: 0.4, paQm: false, paFake: false, paFlip: false },
      prefix: '- Price Action',
      line: '- Price Action AN: Swing 5 Bars bestätigt, Zone 0.4 % vom Preis. keine Teilregel. Exit wenn Close die QML/IQML gegen die Position bricht.',
    },
    {
      what: 'price action with two sub-rules',
      patch: { usePa: true, paSwing: 5, paTol: 0.4, paQm: true, paFake: false, paFlip: true },
      prefix: '- Price Action',
      line:
        '- Price Action AN: Swing 5 Bars bestätigt, Zone 0.4 % vom Preis. Quasimodo-Retest (HH→LL → QML Short / LL→HH → IQML Long); ' +
        'S/R-Flip (gebrochenes High = Support, gebrochenes Low = Resistance). Exit wenn Close die QML/IQML gegen die Position bricht.',
    },
    {
      what: 'Heikin Ashi touch, every candle flag, first break only',
      patch: {
        useHa: true, haNoWickOpen: true, haFullBody: true, haCloseBeyond: true, haEmaSignal: 110, haEmaEntry: 21,
        haEntryMode: 'ema_touch', haWaitBars: 12, haBreakFirst: true,
      },
      prefix: '- Heikin Ashi',
      line:
        '- Heikin Ashi AN: Long wenn HA grün, kein Docht am Open, ganze Kerze über Close über EMA(110). Short invers. ' +
        'Fill wenn Preis EMA(21) berührt (max. 12 Bars). Nur die erste gültige HA-Kerze nach dem EMA-Bruch. ' +
        'Ungültig wenn Close zurück über/unter Signal-EMA fällt. Limit verfällt nach 12 Bars.',
    },
    {
      what: 'Heikin Ashi close fill',
      patch: { useHa: true, haNoWickOpen: false, haFullBody: false, haCloseBeyond: true, haEmaSignal: 34, haEmaEntry: 8, haEntryMode: 'ema_close', haWaitBars: 8 },
      prefix: '- Heikin Ashi',
      line:
        '- Heikin Ashi AN: Long wenn HA grün Close über EMA(34). Short invers. Fill am Close der Kerze, die EMA(8) handelt. ' +
        'Ungültig wenn Close zurück über/unter Signal-EMA fällt. Limit verfällt nach 8 Bars.',
    },
    {
      what: 'Heikin Ashi next open',
      patch: { useHa: true, haEntryMode: 'next_open', haEmaSignal: 110, haEmaEntry: 21, haWaitBars: 1 },
      prefix: '- Heikin Ashi',
      line: expect.stringContaining('Fill am Open der nächsten Kerze.'),
    },
    {
      what: 'price vs EMA with exit buffer',
      patch: { usePriceEma: true, priceEmaLen: 800, emaExitPct: 1 },
      prefix: '- Preis vs EMA',
      line: '- Preis vs EMA AN: EMA(800). Long Close kreuzt EMA von unten. Exit Close unter EMA minus 1 %.',
    },
    {
      what: 'price vs EMA without buffer',
      patch: { usePriceEma: true, priceEmaLen: 800, emaExitPct: 0 },
      prefix: '- Preis vs EMA',
      line: '- Preis vs EMA AN: EMA(800). Long Close kreuzt EMA von unten. Exit Close unter EMA.',
    },
    {
      what: 'pullback with the oversold line',
      patch: { usePullback: true, rsiOversold: 35 },
      prefix: '- Trend-Pullback',
      line: '- Trend-Pullback AN: Long im Bull-Regime wenn RSI unter 35 dreht und MACD > Signal, grüne Kerze. Short invers.',
    },
    {
      what: 'pullback falls back to 50 without an oversold line',
      patch: { usePullback: true, rsiOversold: 0 },
      prefix: '- Trend-Pullback',
      line: expect.stringContaining('wenn RSI unter 50 dreht'),
    },
    { what: 'CCI', patch: { useCci: true, cciLen: 20, cciBuy: -100, cciSell: 100 }, prefix: '- CCI', line: '- CCI AN: CCI(20). Long wenn CCI unter -100 kreuzt, Short über 100.' },
    {
      what: 'liquidity sweep',
      patch: { useSweep: true, sweepTol: 0.15 },
      prefix: '- Liquidity Sweep',
      line: expect.stringContaining('- Liquidity Sweep AN: Equal-High/-Low Toleranz 0.15 %.'),
    },
    {
      what: 'relative volume',
      patch: { useRvol: true, rvolMin: 1.5, rvolLen: 20 },
      prefix: '- Relatives Volumen',
      line: expect.stringContaining('- Relatives Volumen AN: Volumen ≥ 1.5 × Mittel(20).'),
    },
    { what: 'funding filter', patch: { useFundingFilter: true, fundingMax: 0.03 }, prefix: '- Funding-Filter', line: '- Funding-Filter AN: kein Long wenn |Funding| > 0.03 %.' },
  ];
  it.each(rows)('$what', ({ patch, prefix, line }) => {
    expect(lineStarting(brief(patch), prefix)).toEqual(line);
  });

  it('keeps the signal order and puts the funding line last', () => {
    const signals = section(brief({ useFundingFilter: true }), '## Signal-Indikatoren').map((l) => l.split(/ AN| AUS/)[0]);
    expect(signals).toEqual([
      '- EMA Cross', '- MACD', '- RSI', '- Donchian', '- VWAP', '- Volume Profile', '- CVD', '- Fibonacci', '- Price Action',
      '- Heikin Ashi', '- Bollinger', '- Supertrend', '- CCI', '- Stochastic', '- WaveTrend', '- Preis vs EMA', '- EMA-Ensemble',
      '- Trend-Pullback', '- ATR-Bruch', '- OBV', '- BOS', '- CHOCH', '- FVG', '- Breaker Block', '- Divergenz',
      '- Liquidity Sweep', '- Relatives Volumen', '- Funding-Filter',
    ]);
  });
});

describe('buildBotPrompt: filters', () => {
  const rows: { what: string; patch: Partial<StrategyConfig>; expected: string[] }[] = [
    { what: 'all off', patch: { useTrend: false, useHtfBias: false, useAdx: false }, expected: ['- EMA-Trend AUS', '- Multi-TF Bias AUS', '- ADX AUS'] },
    {
      what: 'trend with slope, bias by EMA, ADX',
      patch: { useTrend: true, emaTrend: 200, shortNeedsDownSlope: true, slopeLookback: 20, useHtfBias: true, htfTimeframe: '1h', htfMode: 'ema', htfEma: 50, useAdx: true, adxLen: 14, adxMin: 25 },
      expected: [
        '- EMA-Trend AN: EMA(200). Long nur Close > EMA-Trend, Short nur Close < EMA-Trend.',
        '- Short-Slope AN: Short nur wenn EMA-Trend über 20 Bars fällt.',
        '- Multi-TF Bias AN: 1h. Long nur bullisch, Short nur bärisch. Close vs EMA(50) der letzten geschlossenen HTF-Kerze. Kein Lookahead (nur geschlossene HTF-Kerze).',
        '- ADX AN: ADX(14) muss ≥ 25 sein, sonst kein Entry.',
      ],
    },
    {
      what: 'slope without the trend filter says nothing',
      patch: { useTrend: false, shortNeedsDownSlope: true },
      expected: ['- EMA-Trend AUS', '- Multi-TF Bias AUS', '- ADX AUS'],
    },
    {
      what: 'bias by Heikin-Ashi colour',
      patch: { useTrend: false, useHtfBias: true, htfTimeframe: '4h', htfMode: 'ha' },
      expected: ['- EMA-Trend AUS', expect.stringContaining('4h. Long nur bullisch, Short nur bärisch. Heikin-Ashi-Farbe der letzten geschlossenen HTF-Kerze.'), '- ADX AUS'],
    },
    {
      what: 'bias by structure',
      patch: { useTrend: false, useHtfBias: true, htfTimeframe: '4h', htfMode: 'structure' },
      expected: ['- EMA-Trend AUS', expect.stringContaining('letzter BOS/CHOCH auf dem HTF.'), '- ADX AUS'],
    },
  ];
  it.each(rows)('$what', ({ patch, expected }) => {
    expect(section(brief(patch), '## Filter')).toEqual(expected);
  });
});

describe('buildBotPrompt: exits', () => {
  const rows: { what: string; patch: Partial<StrategyConfig>; prefix: string; line: string }[] = [
    { what: 'percent stop', patch: { useAtr: false, stopAtr: 0.4 }, prefix: '- Stop:', line: '- Stop: 0.4% vom Preis' },
    { what: 'ATR stop', patch: { useAtr: true, stopAtr: 2.5, atrLen: 14, tpPct: 0 }, prefix: '- Stop:', line: '- Stop: 2.5 × ATR(14)' },
    { what: 'EMA stop of Heikin Ashi', patch: { useHa: true, haStopEma: 45 }, prefix: '- Stop:', line: '- Stop: EMA(45) der Signal-Kerze (fest)' },
    { what: 'EMA stop needs Heikin Ashi on', patch: { useHa: false, haStopEma: 45, useAtr: false, stopAtr: 0.4 }, prefix: '- Stop:', line: '- Stop: 0.4% vom Preis' },
    { what: 'no take-profit', patch: { tpPct: 0, tpAtr: 0 }, prefix: '- Take-Profit:', line: '- Take-Profit: AUS' },
    { what: 'percent take-profit', patch: { tpPct: 0.75, tpAtr: 0 }, prefix: '- Take-Profit:', line: '- Take-Profit: 0.75% vom Einstiegspreis' },
    {
      what: 'both take-profits with ATR stops',
      patch: { tpPct: 0.75, tpAtr: 2, useAtr: true, atrLen: 21, stopAtr: 1.5 },
      prefix: '- Take-Profit:',
      line: '- Take-Profit: 0.75% vom Einstiegspreis und 2 × ATR(21) — der nähere gilt',
    },
    { what: 'second take-profit in percent without ATR', patch: { tpPct: 0, tpAtr: 2, useAtr: false }, prefix: '- Take-Profit:', line: '- Take-Profit: 2% vom Preis' },
    { what: 'trailing', patch: { trailAtr: 1.2, trailArmAtr: 1.5 }, prefix: '- Trailing:', line: '- Trailing: AN, 1.2 × ATR nach Arm bei 1.5 × ATR Gewinn' },
    { what: 'no trailing', patch: { trailAtr: 0 }, prefix: '- Trailing:', line: '- Trailing: AUS' },
    { what: 'time stop', patch: { timeStopBars: 24 }, prefix: '- Time-Stop:', line: '- Time-Stop: nach 24 Bars schließen, wenn Trade im Minus.' },
    { what: 'no time stop', patch: { timeStopBars: 0 }, prefix: '- Time-Stop:', line: '- Time-Stop: AUS' },
    { what: 'signal exit off', patch: { oppositeExit: false }, prefix: '- Signal-Exit', line: '- Signal-Exit AUS (nur Stop/TP/Trail/Time).' },
    {
      what: 'signal exit without a named family',
      patch: { oppositeExit: true, useEma: false, useBb: true },
      prefix: '- Signal-Exit',
      line: '- Signal-Exit AN: Gegenkreuz schließt die Position.',
    },
    {
      what: 'signal exit with every named family in order',
      patch: { oppositeExit: true, useEma: true, useMacd: true, useRsi: true, useDonchian: true, useVwap: true, useCvd: true, useVp: true, useFib: true, fibEma: 13, usePa: true },
      prefix: '- Signal-Exit',
      line:
        '- Signal-Exit AN: EMA-Gegenkreuz ODER MACD-Gegenkreuz ODER RSI zurück durch 50 ODER Close zurück durch Donchian-Mitte ODER ' +
        'Close kreuzt VWAP gegen die Position ODER CVD-Gegenkreuz ODER Close zurück durch POC ODER Close kreuzt EMA(13) gegen die Position ODER ' +
        'Close bricht QML/IQML gegen die Position oder Gegensignal schließt die Position.',
    },
    {
      what: 'signal exit of the families the engine also closes on',
      patch: { oppositeExit: true, useEma: false, useSt: true, usePriceEma: true, priceEmaLen: 800, emaExitPct: 1, useObv: true, useChoch: true },
      prefix: '- Signal-Exit',
      line:
        '- Signal-Exit AN: Supertrend dreht gegen die Position ODER Close jenseits EMA(800) ± 1 % gegen die Position ODER OBV-Gegenkreuz ODER ' +
        'BOS/CHOCH gegen die Position schließt die Position.',
    },
    { what: 'cooldown', patch: { cooldownBars: 3 }, prefix: '- Cooldown:', line: '- Cooldown: 3 Bars nach Stop, kein neuer Entry.' },
    { what: 'no cooldown', patch: { cooldownBars: 0 }, prefix: '- Cooldown:', line: '- Cooldown: AUS' },
  ];
  it.each(rows)('$what', ({ patch, prefix, line }) => {
    expect(lineStarting(brief(patch), prefix)).toBe(line);
  });
});

describe('buildBotPrompt: risk', () => {
  it('writes the risk section of the cleared record', () => {
    expect(section(brief({ riskPct: 1, longRiskMult: 1.1, shortRiskMult: 0.7, ddThrottle: 18, ddRiskMult: 0.6, slipBps: 1 }), '## Risiko / Isolated')).toEqual([
      '- Kapital-Referenz: 5 USDC (Live: Isolated-Margin auf Hyperliquid, nicht das ganze Konto)',
      '- Risiko pro Trade: 1% × Long 1.1 / Short 0.7',
      '- Hebel: 40× isolated — vom Desk, nicht überschreiben',
      '- Size: Isolated 5 USDC Margin × 40× = 200.00 USDC Notional je Trade (kein Compounding der Size)',
      '- Drawdown-Throttle: bei Equity-DD > 18% Risiko × 0.6',
      '- Fees/Slippage-Referenz aus dem Desk: 0.0432 % / 1 bps — Live: echte Hyperliquid-Fees',
      '- Funding: Hyperliquid BTC-Perp-Funding auf die offene Isolated-Position',
    ]);
  });

  const rows: { what: string; patch: Partial<StrategyConfig>; line: string }[] = [
    { what: 'fixed margin above 100', patch: { capital: 250, leverage: 3, sizeByLeverage: true }, line: '- Size: Isolated 250 USDC Margin × 3× = 750.00 USDC Notional je Trade (kein Compounding der Size)' },
    { what: 'small account in risk mode', patch: { capital: 100, leverage: 5, sizeByLeverage: false }, line: '- Size: Isolated 100 USDC Margin × 5× = 500.00 USDC Notional je Trade (kein Compounding der Size)' },
    { what: 'risk mode', patch: { capital: 10000, leverage: 5, sizeByLeverage: false }, line: '- Size: Risiko-% / Stop-Distanz, gekappt auf den Desk-Hebel' },
  ];
  it.each(rows)('size: $what', ({ patch, line }) => {
    expect(lineStarting(brief(patch), '- Size:')).toBe(line);
  });

  it('quotes the leverage in the answer format', () => {
    expect(lineStarting(brief({ leverage: 40 }), '1. ')).toContain('„DIZ IDAZ · Hyperliquid MAINNET · BTC Perp · ISOLATED · Hebel 40× vom Desk“');
  });
});

describe('botConfigJson', () => {
  it('writes the keys in order, null for switched-off indicators', () => {
    const json = botConfigJson(cfgWith({ name: 'X', timeframe: '15m' }));
    expect(Object.keys(json)).toEqual([
      'identity', 'venue', 'market', 'product', 'margin', 'quote', 'name', 'timeframe', 'allowLong', 'allowShort',
      'shortNeedsDownSlope', 'slopeLookback', 'indicators', 'risk', 'execution',
    ]);
    expect(json.identity).toBe('DIZ IDAZ');
    expect(json.venue).toBe('Hyperliquid MAINNET');
    const indicators = json.indicators as Record<string, unknown>;
    expect(Object.keys(indicators)).toEqual(['ema', 'trend', 'macd', 'rsi', 'donchian', 'vwap', 'vp', 'cvd', 'fib', 'pa', 'ha', 'adx', 'atr']);
    expect(indicators.ema).toEqual({ fast: 45, slow: 110 });
    expect(indicators.trend).toBeNull();
    expect(indicators.atr).toBeNull();
    expect(Object.keys(json.risk as object)).toEqual([
      'capital', 'riskPct', 'longRiskMult', 'shortRiskMult', 'leverage', 'stop', 'stopMode', 'takeProfitAtr', 'takeProfitPct',
      'trailAtr', 'trailArmAtr', 'timeStopBars', 'oppositeExit', 'cooldownBars', 'ddThrottlePct', 'ddRiskMult', 'feePct', 'slipBps',
    ]);
    expect(json.execution).toEqual({
      entry: 'next_open', stops: 'intrabar', funding: 'hyperliquid_btc_perp_funding', margin: 'isolated', leverageSource: 'desk',
    });
  });

  it('takes the EMA stop even while Heikin Ashi is off', () => {
    const cfg = cfgWith({ useHa: false, haStopEma: 45, useAtr: false, stopAtr: 0.4 });
    const risk = botConfigJson(cfg).risk as Record<string, unknown>;
    expect(risk.stop).toBe(45);
    expect(risk.stopMode).toBe('ema');
    expect(lineStarting(buildBotPrompt(cfg, null, '15M', rules.tables().signalFamilies, rules.fixedMargin(cfg)), '- Stop:')).toBe('- Stop: 0.4% vom Preis');
  });

  const modes: { patch: Partial<StrategyConfig>; stop: number; stopMode: string }[] = [
    { patch: { useAtr: true, stopAtr: 2.5, tpPct: 0 }, stop: 2.5, stopMode: 'atr' },
    { patch: { useAtr: false, stopAtr: 0.4 }, stop: 0.4, stopMode: 'percent' },
  ];
  it.each(modes)('stop mode $stopMode', ({ patch, stop, stopMode }) => {
    const risk = botConfigJson(cfgWith(patch)).risk as Record<string, unknown>;
    expect(risk.stop).toBe(stop);
    expect(risk.stopMode).toBe(stopMode);
  });

  it('fills indicator records and their fallbacks', () => {
    const ind = botConfigJson(
      cfgWith({
        useVwap: true, vwapLen: 0, useVp: true, vpLookback: 0, useCvd: true, useFib: true, fibWide: false, usePa: true, paFake: false,
        useHa: true, haBreakFirst: false, useAdx: true, adxLen: 14, adxMin: 20, useAtr: true, atrLen: 14, useTrend: true, emaTrend: 200,
      }),
    ).indicators as Record<string, unknown>;
    expect(ind.vwap).toEqual({ session: true, length: 0 });
    expect(ind.vp).toEqual({ lookback: 0, valueArea: 70 });
    expect(ind.cvd).toEqual({ ema: 20 });
    expect(ind.fib).toEqual({ swing: 5, buy: 61.8, sell: 38.2, tol: 4, ema: 9, ext: 0, wide: false });
    expect(ind.pa).toEqual({ swing: 5, tolPct: 0.4, qm: false, fake: false, flip: false });
    expect(ind.adx).toEqual({ length: 14, min: 20 });
    expect(ind.atr).toEqual({ length: 14 });
    expect(ind.trend).toEqual({ period: 200 });
    expect((ind.ha as Record<string, unknown>).breakFirst).toBe(false);
  });

  it('rolling VWAP is not a session VWAP', () => {
    const ind = botConfigJson(cfgWith({ useVwap: true, vwapLen: 48 })).indicators as Record<string, unknown>;
    expect(ind.vwap).toEqual({ session: false, length: 48 });
  });

  it('appears in the brief with two-space indentation between json fences', () => {
    const cfg = cfgWith();
    const text = buildBotPrompt(cfg, null, '15M', rules.tables().signalFamilies, rules.fixedMargin(cfg));
    expect(text).toContain('```json\n' + JSON.stringify(botConfigJson(cfg), null, 2) + '\n```\n\n## Antwortformat');
    expect(text).toContain('\n  "identity": "DIZ IDAZ",\n');
  });
});
