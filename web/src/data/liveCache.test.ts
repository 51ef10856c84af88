import { describe, expect, it } from 'vitest';
import type { Bar, BaseSeries } from '../engine/types';
import { LIVE_CACHE_KEYS, readLiveCache, restoreLiveCaches, saveLiveCaches, writeLiveCache, type CacheStorage } from './liveCache';

class MemoryStorage implements CacheStorage {
  readonly items = new Map<string, string>();
  /** Writes longer than this many characters are refused, like a full browser storage. */
  limit = Infinity;
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (value.length > this.limit) throw new DOMException('voll', 'QuotaExceededError');
    this.items.set(key, value);
  }
}

const bars = (n: number, from = 0, step = 60): Bar[] =>
  Array.from({ length: n }, (_, i) => ({ t: from + i * step, o: i, h: i + 1, l: i - 1, c: i + 0.5, v: 2, f: i === 1 ? 1e-4 : 0 }));

describe('readLiveCache', () => {
  const rows: { name: string; stored: string | null; want: Bar[] }[] = [
    { name: 'missing key', stored: null, want: [] },
    { name: 'not JSON', stored: '{t:', want: [] },
    { name: 'an object without t', stored: '{"o":[1]}', want: [] },
    { name: 'an object with empty t', stored: '{"t":[],"o":[]}', want: [] },
    { name: 'a number', stored: '7', want: [] },
    { name: 'null', stored: 'null', want: [] },
    {
      name: 'an array of bar records, unchanged',
      stored: '[{"t":60,"o":1,"h":2,"l":0.5,"c":1.5,"v":3,"f":0}]',
      want: [{ t: 60, o: 1, h: 2, l: 0.5, c: 1.5, v: 3, f: 0 }],
    },
    {
      name: 'columns without funding read it as 0',
      stored: '{"t":[60,120],"o":[1,2],"h":[3,4],"l":[0,1],"c":[2,3],"v":[5,6],"f":[null]}',
      want: [
        { t: 60, o: 1, h: 3, l: 0, c: 2, v: 5, f: 0 },
        { t: 120, o: 2, h: 4, l: 1, c: 3, v: 6, f: 0 },
      ],
    },
    // A cache with an invented price would reach the engine as a candle at 0: dropped whole.
    { name: 'columns with a missing column', stored: '{"t":[60],"o":[1],"h":[3],"l":[0],"v":[5]}', want: [] },
    { name: 'columns with a short column', stored: '{"t":[60,120],"o":[1,2],"h":[3],"l":[0,1],"c":[2,3],"v":[5,6]}', want: [] },
    { name: 'columns with a text price', stored: '{"t":[60],"o":["1"],"h":[3],"l":[0],"c":[2],"v":[5]}', want: [] },
    { name: 'columns with a null time', stored: '{"t":[null],"o":[1],"h":[3],"l":[0],"c":[2],"v":[5]}', want: [] },
    { name: 'a bar record without a close', stored: '[{"t":60,"o":1,"h":2,"l":0.5,"v":3}]', want: [] },
    { name: 'an array holding a number', stored: '[7]', want: [] },
  ];
  it.each(rows)('$name', ({ stored, want }) => {
    const storage = new MemoryStorage();
    if (stored !== null) storage.items.set('k', stored);
    expect(readLiveCache(storage, 'k')).toEqual(want);
  });

  it('reads back what writeLiveCache stored', () => {
    const storage = new MemoryStorage();
    writeLiveCache(storage, 'k', bars(5));
    expect(readLiveCache(storage, 'k')).toEqual(bars(5));
    expect(Object.keys(JSON.parse(storage.items.get('k')!))).toEqual(['t', 'o', 'h', 'l', 'c', 'v', 'f']);
  });

  it('survives a storage that throws on reading', () => {
    const broken = { getItem: () => { throw new Error('gesperrt'); }, setItem: () => {} };
    expect(readLiveCache(broken, 'k')).toEqual([]);
    expect(readLiveCache(null, 'k')).toEqual([]);
  });
});

describe('writeLiveCache', () => {
  it('writes nothing for an empty list, keeping the stored value', () => {
    const storage = new MemoryStorage();
    storage.items.set('k', 'alt');
    writeLiveCache(storage, 'k', []);
    expect(storage.items.get('k')).toBe('alt');
  });

  it('stores the last 8,000 of 40,000 bars when the full list is refused', () => {
    const storage = new MemoryStorage();
    const list = bars(40_000);
    storage.limit = JSON.stringify({ t: list.slice(-8000).map((b) => b.t) }).length * 8;
    writeLiveCache(storage, 'k', list);
    const back = readLiveCache(storage, 'k');
    expect(back.length).toBe(8000);
    expect(back[0]).toEqual(list[32_000]);
    expect(back[7999]).toEqual(list[39_999]);
  });

  it('gives up silently when the short list is refused too', () => {
    const storage = new MemoryStorage();
    storage.items.set('k', 'alt');
    storage.limit = 10;
    expect(() => writeLiveCache(storage, 'k', bars(20_000))).not.toThrow();
    expect(storage.items.get('k')).toBe('alt');
  });
});

function fakeSeries(tails: Record<BaseSeries, Bar[]>) {
  const merged: [BaseSeries, number][] = [];
  return {
    merged,
    liveTail: async (base: BaseSeries) => tails[base],
    merge: async (base: BaseSeries, list: Bar[]) => {
      if (base === '5m') throw new Error('kaputt');
      merged.push([base, list.length]);
      return list.length;
    },
  };
}

describe('saveLiveCaches and restoreLiveCaches', () => {
  it('writes the three tails, the 1-minute one capped at its newest 30,000 bars', async () => {
    const storage = new MemoryStorage();
    const series = fakeSeries({ '4h': bars(3, 0, 14_400), '5m': [], '1m': bars(30_005) });
    storage.items.set(LIVE_CACHE_KEYS['5m'], 'alt');
    await saveLiveCaches(series, storage);
    expect(readLiveCache(storage, 'lodrin-live-4h')).toEqual(bars(3, 0, 14_400));
    expect(storage.items.get('lodrin-live-5m')).toBe('alt');
    const oneMinute = readLiveCache(storage, 'lodrin-live-1m');
    expect(oneMinute.length).toBe(30_000);
    expect(oneMinute[0].t).toBe(5 * 60);
  });

  it('merges every readable cache; one the registry refuses costs nothing else', async () => {
    const storage = new MemoryStorage();
    writeLiveCache(storage, 'lodrin-live-4h', bars(2, 0, 14_400));
    writeLiveCache(storage, 'lodrin-live-5m', bars(4, 0, 300));
    writeLiveCache(storage, 'lodrin-live-1m', bars(6));
    const series = fakeSeries({ '4h': [], '5m': [], '1m': [] });
    await restoreLiveCaches(series, storage);
    expect(series.merged).toEqual([
      ['4h', 2],
      ['1m', 6],
    ]);
  });
});
