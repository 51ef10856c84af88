import { describe, expect, it } from 'vitest';
import type { Trade } from '../../../engine/types';
import { barIndex, markerTrade, tradeMarkers, tradeNear, tradeRange } from './priceMarkers';

const palette = { gain: 'G', loss: 'L', accent: 'A' };

function trade(id: string, side: 'long' | 'short', entryTime: number, exitTime: number, pnl: number, reason = 'stop'): Trade {
  return { id, side, entryTime, exitTime, entry: 100, exit: 101, notional: 1000, margin: 100, pnl, rMultiple: 1, barsHeld: 1, reason };
}

describe('tradeMarkers', () => {
  const rows: { name: string; trades: Trade[]; focused: string | null; want: string[] }[] = [
    { name: 'no trades, no markers', trades: [], focused: null, want: [] },
    {
      name: 'long winner: arrow up below the bar, exit circle above',
      trades: [trade('a', 'long', 10, 20, 5)],
      focused: null,
      want: ['10 a|in belowBar arrowUp G 1', '20 a|out aboveBar circle G 1'],
    },
    {
      name: 'short loser: arrow down above the bar, exit circle below',
      trades: [trade('b', 'short', 10, 20, -5)],
      focused: null,
      want: ['10 b|in aboveBar arrowDown L 1', '20 b|out belowBar circle L 1'],
    },
    {
      name: 'a flat trade counts as a loss',
      trades: [trade('c', 'long', 10, 20, 0)],
      focused: null,
      want: ['10 c|in belowBar arrowUp L 1', '20 c|out aboveBar circle L 1'],
    },
    {
      name: 'partial close: one entry (drawn by the final record), a square exit',
      trades: [trade('p', 'long', 10, 15, 2, 'partial'), trade('f', 'long', 10, 30, 3)],
      focused: null,
      want: ['10 f|in belowBar arrowUp G 1', '15 p|out aboveBar square G 1', '30 f|out aboveBar circle G 1'],
    },
    {
      name: 'exit and next entry on one bar: the entry first; focused trade in accent, larger',
      trades: [trade('x', 'long', 10, 20, 1), trade('y', 'short', 20, 40, -1)],
      focused: 'y',
      want: ['10 x|in belowBar arrowUp G 1', '20 y|in aboveBar arrowDown A 2', '20 x|out aboveBar circle G 1', '40 y|out belowBar circle A 2'],
    },
    {
      name: 'out of order input comes out in time order',
      trades: [trade('late', 'long', 50, 60, 1), trade('early', 'long', 10, 20, 1)],
      focused: null,
      want: ['10 early|in belowBar arrowUp G 1', '20 early|out aboveBar circle G 1', '50 late|in belowBar arrowUp G 1', '60 late|out aboveBar circle G 1'],
    },
  ];
  for (const row of rows) {
    it(row.name, () => {
      const got = tradeMarkers(row.trades, row.focused, palette).map(
        (m) => `${m.time} ${m.id} ${m.position} ${m.shape} ${m.color} ${m.size}`,
      );
      expect(got).toEqual(row.want);
    });
  }

  it('maps a marker back to its trade', () => {
    expect(markerTrade('1700000000-long-0|out')).toBe('1700000000-long-0');
    expect(markerTrade('1700000000-long-0|in')).toBe('1700000000-long-0');
  });

  describe('a tap selects the trade of the nearest marker within reach', () => {
    // Bar times map to x = time (pixels); time 99 is off the chart.
    const xOf = (t: number) => (t === 99 ? null : t);
    const trades = [
      trade('x', 'long', 10, 20, 1),
      trade('y', 'short', 20, 40, -1),
      trade('p', 'long', 60, 70, 1, 'partial'),
      trade('q', 'long', 60, 90, 1),
      trade('off', 'long', 99, 99, 1),
    ];
    const rows: [string, number, string | null][] = [
      ['on an entry', 10, 'x'],
      ['exit and next entry on one bar: the entry', 20, 'y'],
      ['between two markers: the nearer one', 33, 'y'],
      ['a partial close by its exit', 69, 'p'],
      ['the partial shares the entry, which belongs to the final record', 60, 'q'],
      ['exactly at the reach', 106, 'q'],
      ['beyond the reach of every marker', 120, null],
      ['a marker off the chart never matches: the nearest one on it', 99, 'q'],
    ];
    for (const [name, x, want] of rows) it(name, () => expect(tradeNear(trades, x, xOf, 16)).toBe(want));
    it('no trades', () => expect(tradeNear([], 10, xOf, 16)).toBeNull());
  });

  it('centres a trade with room on both sides', () => {
    const times = Float64Array.from({ length: 500 }, (_, i) => 1000 + i * 60);
    expect(barIndex(times, 1000)).toBe(0);
    expect(barIndex(times, 1000 + 100 * 60 + 1)).toBe(101);
    expect(barIndex(times, 1e12)).toBe(499);
    expect(tradeRange(times, { entryTime: 1000 + 200 * 60, exitTime: 1000 + 210 * 60 })).toEqual({ from: 170, to: 240 });
    expect(tradeRange(times, { entryTime: 1000 + 100 * 60, exitTime: 1000 + 140 * 60 })).toEqual({ from: 40, to: 200 });
  });
});
