import fs from 'node:fs';
import { gzipSync } from 'node:zlib';
import { describe, expect, it, vi } from 'vitest';
import type { FetchFn } from '../src/data/registry';
import type { StrategyConfig } from '../src/engine/types';
import { localEngine, v5m1Bytes } from './harness';

// Where the built-in intraday files end: what the registry answers before a file is loaded.
const FILE_ENDS = JSON.parse(fs.readFileSync(new URL('../../datasets/series-ends.json', import.meta.url), 'utf8')) as Record<
  '5m' | '1m',
  number
>;

const START = 1_577_836_800;

/** A fetch that serves one body per file, counting requests; `status` answers with a failure. */
function servedFiles(body: (path: string) => Uint8Array, status: (n: number) => number = () => 200) {
  const calls: string[] = [];
  let release: () => void = () => {};
  const gate = { hold: false, opened: Promise.resolve() };
  const fetchFn: FetchFn = async (url) => {
    calls.push(new URL(url).pathname);
    if (gate.hold) await gate.opened;
    const s = status(calls.length);
    return s === 200 ? new Response(body(new URL(url).pathname) as BodyInit) : new Response('x', { status: s });
  };
  const holdRequests = () => {
    gate.hold = true;
    gate.opened = new Promise<void>((r) => (release = r));
  };
  return { fetchFn, calls, holdRequests, release: () => release() };
}

describe('series registry in the engine worker', () => {
  it('shares one pending load between concurrent callers', async () => {
    const files = servedFiles(() => gzipSync(v5m1Bytes(START, 300, 500)));
    const { client } = await localEngine(files.fetchFn);
    files.holdRequests();
    const a = client.load5m();
    const b = client.load5m();
    const c = client.barsForTimeframe('30m');
    files.release();
    const [ia, ib, ic] = await Promise.all([a, b, c]);
    expect(files.calls).toEqual(['/data/btcusdt-5m.bin.gz']);
    expect(ia.length).toBe(500);
    expect(ib.length).toBe(500);
    expect(ic.length).toBe(84); // 500 five-minute bars in 30-minute buckets
    await client.load5m();
    expect(files.calls.length).toBe(1);
  });

  it('tries a failed load again on the next call, with the verbatim message', async () => {
    const files = servedFiles(() => gzipSync(v5m1Bytes(START, 60, 100)), (n) => (n === 1 ? 404 : 200));
    const { client } = await localEngine(files.fetchFn);
    await expect(client.load1m()).rejects.toThrow(/^1-Minuten-Daten konnten nicht geladen werden$/);
    expect((await client.load1m()).length).toBe(100);
    expect(files.calls).toEqual(['/data/btcusdt-1m.bin.gz', '/data/btcusdt-1m.bin.gz']);

    const failing = servedFiles(() => new Uint8Array(), () => 500);
    const other = await localEngine(failing.fetchFn);
    await expect(other.client.load5m()).rejects.toThrow(/^5-Minuten-Daten konnten nicht geladen werden$/);
  });

  it('reads an uncompressed body the same as a compressed one', async () => {
    const raw = v5m1Bytes(START, 300, 50, [[0, 0.0001], [50, 0.0002]]);
    const plain = await localEngine(servedFiles(() => raw).fetchFn);
    const zipped = await localEngine(servedFiles(() => gzipSync(raw)).fetchFn);
    expect((await plain.client.load5m()).length).toBe(50);
    expect((await zipped.client.load5m()).length).toBe(50);
    expect(await plain.client.lastBarTime('5m')).toBe(START + 49 * 300);
    expect(await zipped.client.lastBarTime('5m')).toBe(START + 49 * 300);
  });

  it('reports a foreign file and a truncated file, and keeps the previous state', async () => {
    const wrongMagic = v5m1Bytes(START, 300, 10);
    wrongMagic[3] = 50; // "V5M2"
    const bad = await localEngine(servedFiles(() => wrongMagic).fetchFn);
    await expect(bad.client.load5m()).rejects.toThrow('Ungültiges Intraday-Datenformat');
    expect(await bad.client.lastBarTime('5m')).toBe(FILE_ENDS['5m']);

    const truncated = await localEngine(servedFiles(() => v5m1Bytes(START, 300, 10).slice(0, 100)).fetchFn);
    await expect(truncated.client.load5m()).rejects.toThrow();
  });

  it('merges live bars before the load into the loaded series', async () => {
    const { client } = await localEngine(servedFiles(() => v5m1Bytes(START, 300, 20)).fetchFn);
    const live = [{ t: START + 25 * 300, o: 1, h: 2, l: 0.5, c: 1.5, v: 3, f: 0 }];
    expect(await client.merge5m(live)).toBe(1);
    expect(await client.liveTail('5m')).toEqual(live);
    expect((await client.load5m()).length).toBe(21);
    expect(await client.lastBarTime('1m')).toBe(FILE_ENDS['1m']); // not loaded: its file's own end
    expect(await client.liveTail('4h')).toEqual([]);
    const base = await client.base4h();
    const next = { t: base.last + 14400, o: 1, h: 2, l: 0.5, c: 1.5, v: 3, f: 0 };
    expect(await client.merge4h([next])).toBe(1);
    expect(await client.liveTail('4h')).toEqual([next]);
    expect(await client.lastBarTime('4h')).toBe(next.t);
    expect(await client.merge1m([next])).toBe(1);
    expect(await client.lastBarTime('1m')).toBe(next.t);
  });

  it('names the browsers that can unpack gzip when the platform cannot', async () => {
    const { client } = await localEngine(servedFiles(() => gzipSync(v5m1Bytes(START, 300, 5))).fetchFn);
    vi.stubGlobal('DecompressionStream', undefined);
    try {
      await expect(client.load5m()).rejects.toThrow(/^Dieser Browser kann gzip nicht entpacken\. Bitte Edge oder Chrome\.$/);
    } finally {
      vi.unstubAllGlobals();
    }
    expect((await client.load5m()).length).toBe(5);
  });
});

describe('bar handles and their owners', () => {
  const released = /^Die Kerzen dieses Laufs wurden freigegeben/;

  it('a search holding many windows leaves the shown run its bars; released handles fail', async () => {
    const { client } = await localEngine();
    const cfg = await client.raw<StrategyConfig>('baseConfig');
    const shown = await client.barsForConfig(cfg, 'lauf-1');
    const unowned = await client.barsForTimeframe('1d');
    const windows = [];
    for (let i = 0; i < 40; i++) windows.push(await client.barsForTimeframe(i % 2 ? '4h' : '1d', 'suche-1'));
    for (let i = 0; i < 16; i++) await client.barsForTimeframe('1d');

    const result = await client.backtest(shown.bars, cfg);
    expect((await client.backtest(windows[0], cfg)).nTrades).toBeGreaterThanOrEqual(0);
    await expect(client.backtest(unowned, cfg)).rejects.toThrow(/^Die Kerzen dieses Laufs sind nicht mehr vorhanden\.$/);

    expect(await client.releaseBars('suche-1')).toBe(40);
    expect(await client.releaseBars('suche-1')).toBe(0);
    await expect(client.backtest(windows[39], cfg)).rejects.toThrow(released);
    await expect(client.raw('barBlock', { handle: windows[0].handle })).rejects.toThrow(released);
    expect(await client.backtest(shown.bars, cfg)).toEqual(result);

    expect(await client.releaseBars('lauf-1')).toBe(1);
    await expect(client.backtest(shown.bars, cfg)).rejects.toThrow(released);
  });

  it('names a handle it never gave out and refuses a release without an owner', async () => {
    const { client } = await localEngine();
    const cfg = await client.raw<StrategyConfig>('baseConfig');
    for (const handle of [0, -3, 999_999])
      await expect(client.backtest({ handle } as never, cfg)).rejects.toThrow(`Unbekannter Kerzen-Handle: ${handle}.`);
    await expect(client.releaseBars('')).rejects.toThrow('Freigeben braucht einen Besitzer der Kerzen.');
  });
});
