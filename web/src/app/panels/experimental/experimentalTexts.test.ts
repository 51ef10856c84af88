import { describe, expect, it } from 'vitest';
import type { LeverageInfo } from '../../../engine/types';
import { partsText } from '../setup/marginLine';
import { fixedValid, fixedValues, jumpValid, jumpValue, previewLine, type FixedTexts } from './experimentalTexts';

const lev40: LeverageInfo = { liqDistancePct: 1.265, formatLiqPct: '1,265', safeStopPct: 0.885 };
const lev20: LeverageInfo = { liqDistancePct: 3.9, formatLiqPct: '3,9', safeStopPct: 2.73 };
const info = (l: number) => (l >= 40 ? lev40 : lev20);
const safe = (l: number) => info(l).safeStopPct;
const texts = (capital: string, leverage: string, tp: string, sl: string): FixedTexts => ({ capital, leverage, tp, sl });

describe('jump', () => {
  const rows: [string, boolean][] = [
    ['600', true],
    ['19,5', false],
    ['20', true],
    ['25000', false],
    ['20000', true],
    ['1.000,5', false], // no number: the jump is 0
    ['-', false],
    ['', false],
    ['1e9', false],
  ];
  it.each(rows)('%s valid: %s', (text, valid) => expect(jumpValid(jumpValue(text))).toBe(valid));
});

describe('fixed values', () => {
  it('need all four texts with capital > 0, leverage ≥ 1, TP ≥ 0 and SL > 0', () => {
    expect(fixedValid(texts('5', '40', '0,75', '0,4'))).toBe(true);
    expect(fixedValid(texts('5', '40', '0', '0,4'))).toBe(true);
    expect(fixedValid(texts('5', '40', '0,75', '0'))).toBe(false);
    expect(fixedValid(texts('5', '40', '', '0,4'))).toBe(false);
    expect(fixedValid(texts('0', '40', '1', '0,4'))).toBe(false);
    expect(fixedValid(texts('5', '0,5', '1', '0,4'))).toBe(false);
  });

  it('cap the SL at the safe stop of the fixed leverage', () => {
    expect(fixedValues(texts('5', '40', '0,75', '3'), 20, safe)).toEqual({ capital: 5, leverage: 40, tpPct: 0.75, slPct: 0.885 });
    expect(fixedValues(texts('5', '20', '0,5', '-0,3'), 40, safe).slPct).toBe(0.3);
    // The leverage text does not parse: the configuration's leverage caps the stop.
    expect(fixedValues(texts('5', 'x', '0,5', '3'), 40, safe)).toEqual({ capital: 5, tpPct: 0.5, slPct: 0.885 });
  });
});

describe('previewLine', () => {
  it('shows margin, money at TP and SL, R and the liquidation line', () => {
    const line = previewLine(texts('5', '40', '0,75', '0,4'), info)!;
    expect(partsText(line.first)).toBe(
      'Isolated-Margin 5 × 40 = 200 USDC · TP 0,75% ≈ 1,50 USDC · SL 0,4% ≈ 0,80 USDC · 1,88R pro Trade (vor Fees)',
    );
    expect(line.liquidation).toBe('Liq ±1,265% · SL max 0,885%');
  });

  it('leaves out what does not parse', () => {
    const line = previewLine(texts('100', '1', '', '0,5'), info)!;
    expect(partsText(line.first)).toBe('Isolated-Margin 100 × 1 = 100 USDC · SL 0,5% ≈ 0,50 USDC pro Trade (vor Fees)');
    expect(line.liquidation).toBeNull();
    expect(partsText(previewLine(texts('100', '2', '', ''), info)!.first)).toBe('Isolated-Margin 100 × 2 = 200 USDC');
    expect(previewLine(texts('', '40', '1', '1'), info)).toBeNull();
  });
});
