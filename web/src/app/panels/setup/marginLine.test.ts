import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore } from '../../../../test/harness';
import { ConfigRules } from '../../../engine/rules';
import type { LeverageInfo } from '../../../engine/types';
import { marginLine, partsText } from './marginLine';

const lev40: LeverageInfo = { liqDistancePct: 1.265, formatLiqPct: '1,265', safeStopPct: 0.885 };
const lev5: LeverageInfo = { liqDistancePct: 19, formatLiqPct: '19', safeStopPct: 13.3 };
const lev1: LeverageInfo = { liqDistancePct: 99.8, formatLiqPct: '99,8', safeStopPct: 69.9 };

const base = { capital: 5, leverage: 40, tpPct: 0.75, stopAtr: 0.4, useAtr: false, sizeByLeverage: true };

let rules: ConfigRules;
beforeAll(async () => {
  rules = new ConfigRules(await loadCore());
});

/** The line as the setup panel builds it: the fields over the cleared record, sized by the core. */
function lineFor(fields: typeof base, lev: LeverageInfo) {
  return marginLine(fields, lev, rules.fixedMargin({ ...rules.clearedConfig(), ...fields }));
}

describe('marginLine', () => {
  const rows: { what: string; cfg: typeof base; lev: LeverageInfo; first: string; liquidation: string | null }[] = [
    {
      what: 'cleared desk record',
      cfg: base,
      lev: lev40,
      first: 'Isolated-Margin 5 × 40 = 200 USDC · TP 0,75% ≈ 1,50 USDC · SL 0,4% ≈ 0,80 USDC · 1,88R pro Trade (vor Fees), ohne Compounding',
      liquidation: 'Liq Long −1,265% / Short +1,265% · SL max 0,885% (vor Liquidation) · SL nie über TP',
    },
    {
      what: 'ATR stop, no TP, large capital',
      cfg: { capital: 10000, leverage: 5, tpPct: 0, stopAtr: 2.5, useAtr: true, sizeByLeverage: false },
      lev: lev5,
      first: 'Isolated-Margin 10.000 × 5 = 50.000 USDC · SL 2,5 ATR pro Trade (vor Fees), ohne Compounding',
      liquidation: 'Liq Long −19% / Short +19% · SL max 13,3% (vor Liquidation)',
    },
    {
      what: 'ATR stop with TP: no R and no TP warning',
      cfg: { capital: 1234.567, leverage: 3, tpPct: 1.23456, stopAtr: 1.234, useAtr: true, sizeByLeverage: false },
      lev: { liqDistancePct: 32.5, formatLiqPct: '32,5', safeStopPct: 22.8 },
      first: 'Isolated-Margin 1.234,57 × 3 = 3.703,7 USDC · TP 1,2346% ≈ 45,72 USDC · SL 1,23 ATR pro Trade (vor Fees), ohne Compounding',
      liquidation: 'Liq Long −32,5% / Short +32,5% · SL max 22,8% (vor Liquidation)',
    },
    {
      what: 'leverage 1: no liquidation line',
      cfg: { ...base, leverage: 1 },
      lev: lev1,
      first: 'Isolated-Margin 5 × 1 = 5 USDC · TP 0,75% ≈ 0,04 USDC · SL 0,4% ≈ 0,02 USDC · 1,88R pro Trade (vor Fees), ohne Compounding',
      liquidation: null,
    },
    {
      what: 'no TP and no stop, fixed margin',
      cfg: { ...base, tpPct: 0, stopAtr: 0 },
      lev: lev40,
      first: 'Isolated-Margin 5 × 40 = 200 USDC — Size bleibt am eingestellten Kapital, Konto wächst getrennt',
      liquidation: 'Liq Long −1,265% / Short +1,265% · SL max 0,885% (vor Liquidation) · SL nie über TP'.replace(' · SL nie über TP', ''),
    },
    {
      what: 'no TP and no stop, risk mode above 100',
      cfg: { capital: 500, leverage: 5, tpPct: 0, stopAtr: 0, useAtr: false, sizeByLeverage: false },
      lev: lev5,
      first: 'Isolated-Margin 500 × 5 = 2.500 USDC',
      liquidation: 'Liq Long −19% / Short +19% · SL max 13,3% (vor Liquidation)',
    },
  ];
  it.each(rows)('$what', ({ cfg, lev, first, liquidation }) => {
    const line = lineFor(cfg, lev);
    expect(partsText(line.first)).toBe(first);
    expect(line.liquidation ? partsText(line.liquidation) : null).toBe(liquidation);
  });

  it('marks the money figures for the main text colour', () => {
    const strong = lineFor(base, lev40).first.filter((p) => p.strong).map((p) => p.text);
    expect(strong).toEqual(['200 USDC', '1,50 USDC', '0,80 USDC', '1,88R']);
    expect(lineFor(base, lev40).liquidation!.filter((p) => p.strong).map((p) => p.text)).toEqual(['0,885%']);
  });
});
