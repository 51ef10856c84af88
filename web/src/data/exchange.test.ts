import { describe, expect, it } from 'vitest';
import { rowToBar, VOLUME_COLUMN } from './exchange';

describe('rowToBar', () => {
  // An OKX BTC-USDT-SWAP row: ts, o, h, l, c, vol (contracts of 0.01 BTC), volCcy (BTC), volCcyQuote, confirm.
  const okx = ['1700006400000', '100', '101', '99', '100.5', '1234', '12.34', '1240000', '1'];
  const binance = [1700006400000, '100', '101', '99', '100.5', '12.34', 1700006699999, '1240000'];
  const bar = { t: 1700006400, o: 100, h: 101, l: 99, c: 100.5, v: 12.34, f: 0 };
  it.each([
    { name: 'OKX takes the BTC volume of element 6, not the contracts', row: okx, column: VOLUME_COLUMN.okx, want: bar },
    { name: 'Binance takes element 5', row: binance, column: VOLUME_COLUMN.binance, want: bar },
    { name: 'an OKX row without element 6', row: okx.slice(0, 6), column: VOLUME_COLUMN.okx, want: null },
    { name: 'a text price', row: ['1700006400000', 'x', '101', '99', '100.5', '1', '2'], column: VOLUME_COLUMN.okx, want: null },
    { name: 'no array', row: { ts: 1 }, column: VOLUME_COLUMN.okx, want: null },
  ])('$name', ({ row, column, want }) => expect(rowToBar(row, column)).toEqual(want));
});
