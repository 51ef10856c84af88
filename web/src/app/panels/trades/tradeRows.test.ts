import { describe, expect, it } from 'vitest';
import type { Trade } from '../../../engine/types';
import { pageRows } from '../../controls/paging';
import { stepSort, UNSORTED, type SortState } from '../../controls/sortState';
import { exitTimeText, orderTrades, pageMarked, pnlPctText, toggledPage, type TradeSortKey } from './tradeRows';

const trade = (id: string, pnl: number, entry: number, exit: number, reason = 'stop'): Trade => ({
  id,
  side: 'long',
  entryTime: 0,
  exitTime: 0,
  entry,
  exit,
  notional: 0,
  margin: 0,
  pnl,
  rMultiple: 0,
  barsHeld: 1,
  reason,
});

// Oldest first, as the result lists them.
const trades = [
  trade('a', 5, 100, 102, 'take_profit'),
  trade('b', -7, 100, 97, 'stop'),
  trade('c', 5, 100, 101, 'eod_flatten'),
  trade('d', 12, 100, 105, 'signal_exit'),
];

describe('orderTrades', () => {
  const rows: { name: string; clicks: TradeSortKey[]; ids: string }[] = [
    { name: 'unsorted: newest first', clicks: [], ids: 'dcba' },
    { name: 'PnL once: largest first, ties newest first', clicks: ['pnl'], ids: 'dcab' },
    { name: 'PnL twice: smallest first, ties newest first', clicks: ['pnl', 'pnl'], ids: 'bcad' },
    { name: 'PnL three times: newest first again', clicks: ['pnl', 'pnl', 'pnl'], ids: 'dcba' },
    { name: 'PnL %: size of the move, a -3 % loser before a +2 % winner', clicks: ['pnlPct'], ids: 'dbac' },
    { name: 'Grund: German text order, descending', clicks: ['reason'], ids: 'abdc' },
    { name: 'another column takes over descending', clicks: ['pnl', 'pnl', 'reason'], ids: 'abdc' },
  ];
  it.each(rows)('$name', ({ clicks, ids }) => {
    let sort: SortState<TradeSortKey> = UNSORTED;
    for (const key of clicks) sort = stepSort(sort, key);
    expect(orderTrades(trades, sort).map((t) => t.id).join('')).toBe(ids);
  });

  it('71 trades: page 2 holds the oldest alone', () => {
    const many = Array.from({ length: 71 }, (_, i) => trade(`t${i}`, i, 100, 101));
    const ordered = orderTrades(many, UNSORTED);
    expect(pageRows(ordered, 1).length).toBe(70);
    expect(pageRows(ordered, 2).map((t) => t.id)).toEqual(['t0']);
  });
});

describe('pnlPctText', () => {
  it.each([
    ['short gaining on a fall 100 → 95', { side: 'short' as const, pnl: 4, entry: 100, exit: 95 }, '+5.00%'],
    ['long losing on the same fall', { pnl: -4, entry: 100, exit: 95 }, '\u22125.00%'],
    ['zero profit counts as plus', { pnl: 0, entry: 200, exit: 201 }, '+0.50%'],
    ['entry 0', { pnl: 1, entry: 0, exit: 5 }, '–'],
  ])('%s', (_name, patch, text) => {
    expect(pnlPctText({ ...trade('x', 0, 1, 1), ...patch })).toBe(text);
  });
});

describe('header check box', () => {
  it.each([
    { name: 'empty page is never checked', page: [], selected: ['a'], checked: false, after: ['a'] },
    { name: 'partly marked page: adds the missing in page order', page: ['a', 'b', 'c'], selected: ['x', 'b'], checked: false, after: ['x', 'b', 'a', 'c'] },
    { name: 'fully marked page: unmarks only the page', page: ['a', 'b'], selected: ['z', 'b', 'a', 'y'], checked: true, after: ['z', 'y'] },
  ])('$name', ({ page, selected, checked, after }) => {
    expect(pageMarked(page, selected)).toBe(checked);
    expect(toggledPage(page, selected)).toEqual(after);
  });
});

describe('exitTimeText', () => {
  it('TT.MM.JJJJ and a 24-hour time in UTC, whatever the local time zone', () => {
    expect(exitTimeText(1_704_466_800)).toBe('05.01.2024, 15:00');
  });
});
