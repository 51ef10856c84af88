import { describe, expect, it } from 'vitest';
import type { Bar } from '../engine/types';
import { attachFunding, type FundingEvent } from './funding';

const H = 3600;
const bar = (t: number, f = 0): Bar => ({ t, o: 1, h: 1, l: 1, c: 1, v: 1, f });

describe('attachFunding', () => {
  const rows: { name: string; bars: number[]; events: FundingEvent[]; f: number[] }[] = [
    { name: 'an event on a bar sets that bar', bars: [12 * H, 16 * H], events: [{ t: 16 * H, rate: 0.0001 }], f: [0, 0.0001] },
    { name: 'halfway between two bars goes to the earlier', bars: [12 * H, 16 * H], events: [{ t: 14 * H, rate: 0.0002 }], f: [0.0002, 0] },
    { name: 'the strictly closer later bar wins', bars: [12 * H, 16 * H], events: [{ t: 14 * H + 1, rate: 0.0003 }], f: [0, 0.0003] },
    { name: '8 h 1 s from the nearest bar sets nothing', bars: [0, 4 * H], events: [{ t: 12 * H + 1, rate: 0.1 }], f: [0, 0] },
    { name: 'exactly 8 h away is within reach', bars: [0, 4 * H], events: [{ t: 12 * H, rate: 0.1 }], f: [0, 0.1] },
    { name: 'an event before every bar may pick the first', bars: [10 * H, 14 * H], events: [{ t: 3 * H, rate: -0.01 }], f: [-0.01, 0] },
    { name: 'a later event on the same bar overwrites', bars: [0, 4 * H], events: [{ t: 4 * H, rate: 1 }, { t: 4 * H + 60, rate: 2 }], f: [0, 2] },
    { name: 'one bar: spacing 4 h, tolerance 8 h', bars: [0], events: [{ t: 8 * H, rate: 0.5 }, { t: -8 * H - 1, rate: 0.7 }], f: [0.5] },
    { name: 'one-minute bars still reach 8 h', bars: [0, 60, 120], events: [{ t: 120 + 8 * H, rate: 0.4 }], f: [0, 0, 0.4] },
    { name: 'no events: nothing changes', bars: [0, 4 * H], events: [], f: [0, 0] },
  ];
  it.each(rows)('$name', ({ bars, events, f }) => {
    const list = bars.map((t) => bar(t));
    attachFunding(list, events);
    expect(list.map((b) => b.f)).toEqual(f);
  });

  it('leaves an empty list alone and keeps earlier rates it does not touch', () => {
    const empty: Bar[] = [];
    attachFunding(empty, [{ t: 0, rate: 1 }]);
    expect(empty).toEqual([]);
    const list = [bar(0, 0.9), bar(4 * H)];
    attachFunding(list, [{ t: 4 * H, rate: 0.1 }]);
    expect(list.map((b) => b.f)).toEqual([0.9, 0.1]);
  });
});
