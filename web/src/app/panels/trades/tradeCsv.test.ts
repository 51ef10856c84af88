import { describe, expect, it } from 'vitest';
import type { Trade } from '../../../engine/types';
import { plainDecimal } from '../../controls/format';
import { tradeCsv, tradeCsvLine } from './tradeCsv';

const base: Trade = {
  id: 't1',
  side: 'long',
  entryTime: 1_704_067_200, // 2024-01-01 00:00 UTC
  exitTime: 1_704_081_600,
  entry: 100,
  exit: 95,
  notional: 200,
  margin: 5,
  pnl: -10.3456,
  rMultiple: -1.23456,
  barsHeld: 4,
  reason: 'stop',
};

describe('tradeCsvLine', () => {
  const rows: { name: string; trade: Partial<Trade>; line: string }[] = [
    {
      name: 'a long that lost on a fall from 100 to 95',
      trade: {},
      line: 'long,2024-01-01T00:00:00.000Z,2024-01-01T04:00:00.000Z,100,95,200.00,-10.35,-5.000,-1.235,stop',
    },
    {
      name: 'a short that gained on the same fall',
      trade: { side: 'short', pnl: 9.994, rMultiple: 2, reason: 'take_profit' },
      line: 'short,2024-01-01T00:00:00.000Z,2024-01-01T04:00:00.000Z,100,95,200.00,9.99,5.000,2.000,take_profit',
    },
    {
      name: 'prices in their shortest exact form, no grouping',
      trade: { entry: 42123.45, exit: 42987.1, notional: 12345.678, pnl: 1234.5 },
      line: 'long,2024-01-01T00:00:00.000Z,2024-01-01T04:00:00.000Z,42123.45,42987.1,12345.68,1234.50,2.050,-1.235,stop',
    },
    {
      name: 'an entry of 0 leaves pnl_pct empty; a missing notional is 0',
      trade: { entry: 0, notional: undefined as unknown as number },
      line: 'long,2024-01-01T00:00:00.000Z,2024-01-01T04:00:00.000Z,0,95,0.00,-10.35,,-1.235,stop',
    },
    {
      name: 'a tiny loss keeps its hyphen-minus after rounding',
      trade: { entry: 100000, exit: 99999.9999, pnl: -0.001, rMultiple: -0.0001 },
      line: 'long,2024-01-01T00:00:00.000Z,2024-01-01T04:00:00.000Z,100000,99999.9999,200.00,-0.00,-0.000,-0.000,stop',
    },
    {
      name: 'a short without a move is 0.000, not -0.000',
      trade: { side: 'short', exit: 100, pnl: 0, rMultiple: 0 },
      line: 'short,2024-01-01T00:00:00.000Z,2024-01-01T04:00:00.000Z,100,100,200.00,0.00,0.000,0.000,stop',
    },
  ];
  it.each(rows)('$name', ({ trade, line }) => {
    expect(tradeCsvLine({ ...base, ...trade })).toBe(line);
  });
});

describe('tradeCsv', () => {
  it('no trades: the header line alone', () => {
    expect(tradeCsv([])).toBe('side,entry_time,exit_time,entry,exit,notional,pnl,pnl_pct,r,reason');
  });

  it('keeps the result order, joins with line feeds, none after the last line', () => {
    const text = tradeCsv([base, { ...base, id: 't2', side: 'short', reason: 'eod_flatten' }]);
    const lines = text.split('\n');
    expect(lines.length).toBe(3);
    expect(lines[1].startsWith('long,')).toBe(true);
    expect(lines[2].endsWith(',eod_flatten')).toBe(true);
    expect(text.endsWith('\n')).toBe(false);
    expect(text.includes('\r')).toBe(false);
  });
});

describe('plainDecimal', () => {
  it.each([
    [95, '95'],
    [0.1, '0.1'],
    [-3.5, '-3.5'],
    [1e-7, '0.0000001'],
    [1.5e-7, '0.00000015'],
    [1e21, '1000000000000000000000'],
    [1.25e22, '12500000000000000000000'],
  ])('%s → %s', (value, text) => {
    expect(plainDecimal(value)).toBe(text);
  });
});
