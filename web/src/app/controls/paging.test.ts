import { describe, expect, it } from 'vitest';
import { pageCount, pageList, pageRows } from './paging';
import { stepSort, type SortState } from './sortState';

describe('page helpers', () => {
  it.each([
    [0, 1],
    [1, 1],
    [70, 1],
    [71, 2],
    [140, 2],
    [141, 3],
  ])('pageCount(%s) = %s', (n, expected) => expect(pageCount(n)).toBe(expected));

  const rows = Array.from({ length: 150 }, (_, i) => i);
  it.each([
    [1, 0, 70],
    [2, 70, 70],
    [3, 140, 10],
    [0, 0, 70],
    [9, 140, 10],
  ])('page %s starts at row %s with %s rows', (page, first, count) => {
    const got = pageRows(rows, page);
    expect(got[0]).toBe(first);
    expect(got.length).toBe(count);
  });

  it.each<[number, number, (number | 'gap')[]]>([
    [1, 1, [1]],
    [4, 7, [1, 2, 3, 4, 5, 6, 7]],
    [1, 8, [1, 2, 'gap', 8]],
    [2, 8, [1, 2, 3, 'gap', 8]],
    [3, 8, [1, 2, 3, 4, 'gap', 8]],
    [5, 10, [1, 'gap', 4, 5, 6, 'gap', 10]],
    [8, 8, [1, 'gap', 7, 8]],
    [7, 8, [1, 'gap', 6, 7, 8]],
  ])('pageList(%s, %s)', (p, pages, expected) => expect(pageList(p, pages)).toEqual(expected));
});

describe('stepSort', () => {
  it.each<[SortState, string, SortState]>([
    [{ key: null, dir: 'desc' }, 'pnl', { key: 'pnl', dir: 'desc' }],
    [{ key: 'pnl', dir: 'desc' }, 'pnl', { key: 'pnl', dir: 'asc' }],
    [{ key: 'pnl', dir: 'asc' }, 'pnl', { key: null, dir: 'desc' }],
    [{ key: 'pnl', dir: 'asc' }, 'side', { key: 'side', dir: 'desc' }],
  ])('%j click %s → %j', (state, key, expected) => expect(stepSort(state, key)).toEqual(expected));
});
