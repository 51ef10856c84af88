import { describe, expect, it } from 'vitest';
import { firstWindow, FIRST_BARS, windowFor, type BarWindow } from './barWindow';
import { RangeExtent } from './columnLayer';

describe('the bars the candle series holds', () => {
  it('opens on the newest bars, or all of a short run', () => {
    expect(firstWindow(133_945)).toEqual({ from: 133_945 - FIRST_BARS, to: 133_945 });
    expect(firstWindow(800)).toEqual({ from: 0, to: 800 });
    expect(firstWindow(0)).toEqual({ from: 0, to: 0 });
  });

  const n = 133_945;
  const open: BarWindow = firstWindow(n); // 132,445 … 133,945
  const rows: { name: string; current: BarWindow; view: [number, number]; want: BarWindow | null }[] = [
    { name: 'the opening view has room on both sides', current: open, view: [n - 400, n + 4], want: null },
    { name: 'scrolled near the left edge: a window around the view, kept inside the run', current: open, view: [open.from + 200, open.from + 600], want: { from: n - 3000, to: n } },
    { name: 'zoomed out as far as the library goes: six screens', current: open, view: [n - 2000, n + 4], want: { from: n - 12_024, to: n } },
    { name: 'scrolled towards the start: centred on the view', current: { from: 2000, to: 5000 }, view: [2100, 2500], want: { from: 800, to: 3800 } },
    { name: 'scrolling right: the window moves along', current: { from: 1000, to: 4000 }, view: [3500, 3900], want: { from: 2200, to: 5200 } },
    { name: 'a trade far back: a window of its own around it, nothing in between', current: open, view: [5000, 5100], want: { from: 3550, to: 6550 } },
    { name: 'at the very start of the run', current: open, view: [-30, 40], want: { from: 0, to: 3000 } },
    { name: 'the whole run in view: everything, once', current: open, view: [-5, n + 5], want: { from: 0, to: n } },
    { name: 'all loaded: nothing more', current: { from: 0, to: n }, view: [-500, n + 500], want: null },
    { name: 'an empty run', current: { from: 0, to: 0 }, view: [0, 10], want: null },
  ];
  for (const row of rows) {
    it(row.name, () => expect(windowFor(row.current, row.current.to === 0 ? 0 : n, { from: row.view[0], to: row.view[1] })).toEqual(row.want));
  }

  it('scrolling through the whole run: each new window holds the view and stays a few screens wide', () => {
    let w = open;
    let windows = 0;
    for (let from = n - 400; from > -400; from -= 150) {
      const next = windowFor(w, n, { from, to: from + 400 });
      if (next) {
        windows++;
        w = next;
      }
      expect(w.from).toBeLessThanOrEqual(Math.max(0, from));
      expect(w.to).toBeGreaterThanOrEqual(Math.min(n, from + 400));
      expect(w.to - w.from).toBeLessThanOrEqual(3000);
      expect(windowFor(w, n, { from, to: from + 400 })).toBeNull();
    }
    // About one hand-over per 1,300 bars scrolled, not one per step.
    expect(windows).toBeLessThan(n / 1000);
  });
});

describe('overlay extent over a range of bars (the price scale keeps the overlays in view)', () => {
  // Two columns over 1,000 bars: a ramp, and a column with gaps and one spike.
  const ramp = Float64Array.from({ length: 1000 }, (_, i) => 100 + i);
  const gappy = Float64Array.from({ length: 1000 }, (_, i) => (i % 7 === 0 ? NaN : i === 700 ? 5000 : 90 + (i % 13)));
  const extent = new RangeExtent([ramp, gappy]);
  const brute = (from: number, to: number) => {
    let min = Infinity;
    let max = -Infinity;
    for (let i = Math.max(0, Math.ceil(from)); i <= Math.min(999, Math.floor(to)); i++) {
      for (const col of [ramp, gappy]) {
        if (!Number.isFinite(col[i])) continue;
        min = Math.min(min, col[i]);
        max = Math.max(max, col[i]);
      }
    }
    return min <= max ? { min, max } : null;
  };
  const ranges: [number, number][] = [
    [0, 999],
    [-50, 2000],
    [3, 5],
    [127, 128],
    [128, 255],
    [100, 700],
    [701, 999],
    [699.5, 700.5],
    [998.2, 1010],
    [1200, 1300],
    [10, 5],
  ];
  for (const [from, to] of ranges) it(`bars ${from} to ${to}`, () => expect(extent.extent(from, to)).toEqual(brute(from, to)));

  it('a column of gaps only has no extent', () => {
    expect(new RangeExtent([new Float64Array(300).fill(NaN)]).extent(0, 299)).toBeNull();
    expect(new RangeExtent([]).extent(0, 10)).toBeNull();
  });
});
