import type { EngineHost, EngineReply, EngineRequest } from './host';
import type {
  BacktestResult,
  Bar,
  BarsInfo,
  BaseSeries,
  MonteCarloResult,
  StrategyConfig,
  WindowedBars,
} from './types';

/** What the main thread may ask of the engine worker; every answer arrives asynchronously. */
export interface EngineClient {
  barsForConfig(cfg: StrategyConfig): Promise<WindowedBars>;
  barsForTimeframe(timeframe: string): Promise<BarsInfo>;
  base4h(): Promise<BarsInfo>;
  load5m(): Promise<BarsInfo>;
  load1m(): Promise<BarsInfo>;
  /** Merges live bars into a base series; the count of added bars (see the registry). */
  merge(base: BaseSeries, bars: Bar[]): Promise<number>;
  merge4h(bars: Bar[]): Promise<number>;
  merge5m(bars: Bar[]): Promise<number>;
  merge1m(bars: Bar[]): Promise<number>;
  lastBarTime(base: BaseSeries): Promise<number>;
  liveTail(base: BaseSeries): Promise<Bar[]>;
  /**
   * One run on held bars. `from` is the first tradable time (a window's start, `WindowedBars.from`):
   * the bars before it only warm the indicators up, and the figures start there. Without it every
   * bar is tradable.
   */
  backtest(bars: BarsInfo, cfg: StrategyConfig, from?: number): Promise<BacktestResult>;
  /** Bootstrap spread of the result's trades; null below 6 trades or on a failure. */
  monteCarlo(cfg: StrategyConfig, result: BacktestResult, paths?: number): Promise<MonteCarloResult | null>;
  raw<T>(op: string, args?: Record<string, unknown>): Promise<T>;
}

type Send = (op: string, args: Record<string, unknown>) => Promise<unknown>;

function typedClient(send: Send): EngineClient {
  const call = <T>(op: string, args: Record<string, unknown> = {}) => send(op, args) as Promise<T>;
  return {
    barsForConfig: (cfg) => call('barsForConfig', { cfg }),
    barsForTimeframe: (timeframe) => call('barsForTimeframe', { timeframe }),
    base4h: () => call('base4h'),
    load5m: () => call('load5m'),
    load1m: () => call('load1m'),
    merge: (base, bars) => call('merge', { base, bars }),
    merge4h: (bars) => call('merge', { base: '4h', bars }),
    merge5m: (bars) => call('merge', { base: '5m', bars }),
    merge1m: (bars) => call('merge', { base: '1m', bars }),
    lastBarTime: (base) => call('lastBarTime', { base }),
    liveTail: (base) => call('liveTail', { base }),
    backtest: (bars, cfg, from) => call('backtest', { handle: bars.handle, cfg, from }),
    monteCarlo: (cfg, result, paths = 2000) => call('monteCarlo', { cfg, result, paths }),
    raw: call,
  };
}

/** The client of the engine worker of this page. */
export function workerEngineClient(worker: Worker): EngineClient {
  let nextId = 1;
  const waiting = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  worker.onmessage = (event: MessageEvent<EngineReply>) => {
    const reply = event.data;
    const entry = waiting.get(reply.id);
    if (!entry) return;
    waiting.delete(reply.id);
    if ('error' in reply) entry.reject(new Error(reply.error));
    else entry.resolve(reply.ok);
  };
  return typedClient(
    (op, args) =>
      new Promise((resolve, reject) => {
        const id = nextId++;
        waiting.set(id, { resolve, reject });
        worker.postMessage({ id, op, args } satisfies EngineRequest);
      }),
  );
}

/** A client that runs the engine host in this thread (tests, timing scripts). */
export function localEngineClient(host: EngineHost): EngineClient {
  let nextId = 1;
  return typedClient(async (op, args) => {
    // Copy like a message would, so no caller shares objects with the engine side.
    const reply = await host.reply({ id: nextId++, op, args: structuredClone(args) });
    if ('error' in reply) throw new Error(reply.error);
    return structuredClone(reply.ok);
  });
}

export function startEngineWorker(): EngineClient {
  const worker = new Worker(new URL('./engine.worker.ts', import.meta.url), { type: 'module' });
  return workerEngineClient(worker);
}
