import type { EngineModule } from '../engine/wasm';
import type { Bar, BaseSeries, BarsInfo, StrategyConfig, WindowedBars } from '../engine/types';
import { gunzipBytes, isGzip } from './gunzip';

type Intraday = Exclude<BaseSeries, '4h'>;

const FILES: Record<Intraday, { path: string; failure: string }> = {
  '5m': { path: '/data/btcusdt-5m.bin.gz', failure: '5-Minuten-Daten konnten nicht geladen werden' },
  '1m': { path: '/data/btcusdt-1m.bin.gz', failure: '1-Minuten-Daten konnten nicht geladen werden' },
};

export type FetchFn = (url: string) => Promise<Response>;

/** Timings of the last completed load of each intraday file, in milliseconds. */
export interface LoadTiming {
  download: number;
  decompress: number;
  decode: number;
  bytes: number;
  bars: number;
}

/**
 * The series registry of the engine worker. The series themselves live in the core's memory (one
 * copy each, decoded and merged in C++); this side owns what only a browser can do: the download,
 * the gzip stream, and the one shared pending load per file.
 */
export class SeriesRegistry {
  private readonly pending = new Map<Intraday, Promise<BarsInfo>>();
  readonly timings = new Map<Intraday, LoadTiming>();

  /** @param origin base URL the intraday files are requested from (the serving origin). */
  constructor(
    private readonly core: EngineModule,
    private readonly fetchFn: FetchFn,
    private readonly origin: string,
  ) {}

  base4h(): BarsInfo {
    return this.core.call('seriesInfo', { base: '4h' });
  }

  load5m(): Promise<BarsInfo> {
    return this.load('5m');
  }

  load1m(): Promise<BarsInfo> {
    return this.load('1m');
  }

  /** The series of the base, loading an intraday file on first use. */
  ensure(base: BaseSeries): Promise<BarsInfo> {
    return base === '4h' ? Promise.resolve(this.base4h()) : this.load(base);
  }

  merge(base: BaseSeries, bars: Bar[]): number {
    return this.core.call('merge', { base, bars });
  }

  lastBarTime(base: BaseSeries): number {
    return this.core.call('lastBarTime', { base });
  }

  liveTail(base: BaseSeries): Bar[] {
    return this.core.call('liveTail', { base });
  }

  /** `owner` holds the handle until it releases it (see the client). */
  async barsForTimeframe(timeframe: string, owner?: string): Promise<BarsInfo> {
    await this.ensure(this.core.call<BaseSeries>('baseSeriesFor', { timeframe }));
    return this.core.call('barsForTimeframe', { timeframe, owner });
  }

  async barsForConfig(cfg: StrategyConfig, owner?: string): Promise<WindowedBars> {
    await this.ensure(this.core.call<BaseSeries>('baseSeriesFor', { timeframe: cfg.timeframe }));
    return this.core.call('barsForConfig', { cfg, owner });
  }

  private load(base: Intraday): Promise<BarsInfo> {
    const loaded = this.core.call<BarsInfo | null>('loadedSeries', { base });
    if (loaded) return Promise.resolve(loaded);
    let pending = this.pending.get(base);
    if (!pending) {
      // Cleared when the load ends either way, so a failed load is tried again on the next call.
      pending = this.fetchAndDecode(base).finally(() => this.pending.delete(base));
      this.pending.set(base, pending);
    }
    return pending;
  }

  private async fetchAndDecode(base: Intraday): Promise<BarsInfo> {
    const file = FILES[base];
    const t0 = performance.now();
    const response = await this.fetchFn(new URL(file.path, this.origin).toString());
    if (!response.ok) throw new Error(file.failure);
    let bytes: Uint8Array = new Uint8Array(await response.arrayBuffer());
    const t1 = performance.now();
    const compressed = bytes.length;
    // A server or browser that removed the compression on the way is served too.
    if (isGzip(bytes)) bytes = await gunzipBytes(bytes);
    const t2 = performance.now();
    this.core.decodeSeries(base, bytes);
    const info = this.core.call<BarsInfo>('seriesInfo', { base });
    const t3 = performance.now();
    this.timings.set(base, { download: t1 - t0, decompress: t2 - t1, decode: t3 - t2, bytes: compressed, bars: info.length });
    return info;
  }
}
