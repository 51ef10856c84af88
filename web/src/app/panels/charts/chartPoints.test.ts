import { describe, expect, it } from 'vitest';
import { axisWidth, drawdownPoints, drawdownTick, equityPoints, equityTick, fanTick, floorAtZero, labelWidth, thinForDisplay, tickInterval } from './chartPoints';

const curve = (n: number, v = (i: number) => 100 + i) => Array.from({ length: n }, (_, i) => ({ t: 1000 + i * 60, v: v(i) }));

describe('thinForDisplay', () => {
  it.each([
    [0, 0],
    [720, 720],
    [721, 721],
    [1800, 721],
  ])('%i points → %i', (n, kept) => {
    expect(thinForDisplay(curve(n)).length).toBe(kept);
  });

  it('keeps index ⌊k·n/720⌋ and the final point', () => {
    const pts = curve(1800);
    const kept = thinForDisplay(pts);
    expect(kept[1]).toBe(pts[2]);
    expect(kept[719]).toBe(pts[Math.floor((719 * 1800) / 720)]);
    expect(kept[720]).toBe(pts[1799]);
  });
});

describe('equityPoints', () => {
  it('pairs buy-and-hold by time and leaves a gap where it has none', () => {
    const equity = curve(3);
    const buyhold = [{ t: equity[0].t, v: 99 }, { t: equity[2].t, v: 97 }];
    expect(equityPoints({ equity, buyhold })).toEqual([
      { t: equity[0].t, equity: 100, buyhold: 99 },
      { t: equity[1].t, equity: 101, buyhold: null },
      { t: equity[2].t, equity: 102, buyhold: 97 },
    ]);
  });
});

describe('drawdownPoints', () => {
  it('a curve that never falls below its start is flat at 0', () => {
    expect(drawdownPoints(curve(5)).map((p) => p.dd)).toEqual([0, 0, 0, 0, 0]);
  });

  it('measures from the running peak of the plotted points', () => {
    const values = [100, 120, 90, 130, 65];
    expect(drawdownPoints(curve(5, (i) => values[i])).map((p) => p.dd)).toEqual([0, 0, 90 / 120 - 1, 0, -0.5]);
  });

  it('an empty curve gives no points', () => {
    expect(drawdownPoints([])).toEqual([]);
  });
});

describe('axis texts', () => {
  it.each([
    [9.5, '9.5', '9.5'],
    [0, '0.0', '0.0'],
    [-3.25, '-3.3', '-3.3'],
    [42.4, '42', '42'],
    [250, '250', '250'],
    [4321, '4.321', '4.321'],
    [12_345, '12k', '12.345'],
    [-15_600, '-16k', '-15.600'],
  ])('%s → equity %s, Monte Carlo %s', (v, equity, fan) => {
    expect(equityTick(v)).toBe(equity);
    expect(fanTick(v)).toBe(fan);
  });

  it.each([
    [0, '0%'],
    [-0.004, '0%'],
    [-0.025, '-2%'],
    [-0.026, '-3%'],
    [-0.5, '-50%'],
  ])('drawdown %s → %s', (dd, text) => {
    expect(drawdownTick(dd)).toBe(text);
  });

  it('the value axis starts at 0 unless a value lies below', () => {
    expect(floorAtZero([5, 9])).toBe(0);
    expect(floorAtZero([5, -2, 9])).toBe(-2);
  });
});

describe('tickInterval', () => {
  it.each([
    [721, 720, 48, 47],
    [721, 1440, 48, 23],
    [12, 600, 24, 0],
    [40, 390, 24, 2],
    [1, 500, 48, 0],
    [100, 0, 48, 99],
  ])('%i points on %i px, %i px apart → skip %i', (count, width, gap, skip) => {
    expect(tickInterval(count, width, gap)).toBe(skip);
  });

  it('keeps the gap free beside labels of their estimated width', () => {
    expect(labelWidth('Sept. 25')).toBe(53);
    // 721 points on 1,000 px: a label every ⌈(48 + 53) / (1000 / 720)⌉ = 73 points.
    expect(tickInterval(721, 1000, 48, labelWidth('Sept. 25'))).toBe(72);
  });
});

describe('axisWidth', () => {
  it.each([
    [40, ['0%', '-54%'], 40],
    [40, ['0%', '-854%'], 43],
    [44, ['12k', '250'], 44],
    [44, ['10.000', '12.500'], 50],
  ])('%i px for %j → %i px', (base, labels, width) => {
    expect(axisWidth(base, labels)).toBe(width);
  });
});
