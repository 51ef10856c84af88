import { SeriesRegistry, type FetchFn } from '../data/registry';
import { ANALYSIS_OPS } from './analysis';
import type { PriceChartBlock, PriceChartData } from './priceChart';
import type { BarBlock } from './research';
import { timeCatalog } from './timeCatalog';
import { EngineModule } from './wasm';
import type { BacktestResult, StrategyConfig } from './types';

/** One request to the engine worker. */
export interface EngineRequest {
  id: number;
  op: string;
  args: Record<string, unknown>;
}

export type EngineReply = { id: number; ok: unknown } | { id: number; error: string };

/**
 * The engine side of the worker: the core instance, the series registry and the operations the
 * main thread may ask for. The worker file only wires it to messages, so tests run the very same
 * code in-process.
 */
export class EngineHost {
  readonly registry: SeriesRegistry;

  constructor(
    readonly core: EngineModule,
    fetchFn: FetchFn,
    origin: string,
  ) {
    this.registry = new SeriesRegistry(core, fetchFn, origin);
  }

  async handle(op: string, args: Record<string, unknown>): Promise<unknown> {
    const r = this.registry;
    if ((ANALYSIS_OPS as readonly string[]).includes(op)) return this.core.call(op, args);
    switch (op) {
      case 'barsForConfig':
        return r.barsForConfig(args.cfg as StrategyConfig, args.owner as string | undefined);
      case 'barsForTimeframe':
        return r.barsForTimeframe(String(args.timeframe), args.owner as string | undefined);
      case 'releaseBars':
        return this.core.call('releaseBars', args);
      case 'load5m':
        return r.load5m();
      case 'load1m':
        return r.load1m();
      case 'base4h':
        return r.base4h();
      case 'merge':
        return r.merge(args.base as never, args.bars as never);
      case 'lastBarTime':
        return r.lastBarTime(args.base as never);
      case 'liveTail':
        return r.liveTail(args.base as never);
      case 'loadTimings':
        return Object.fromEntries(r.timings);
      case 'backtest':
        return this.core.call<BacktestResult>('backtest', args);
      case 'monteCarlo':
        return this.core.call('monteCarlo', args);
      case 'barBlock': {
        const { ptr, length, keys } = this.core.call<{ ptr: number; length: number; keys: string[] }>('barBlock', args);
        return { length, columns: this.core.doubles(ptr, keys.length * length) } satisfies BarBlock;
      }
      case 'priceChart': {
        const { ptr, ...rest } = this.core.call<PriceChartBlock>('priceChart', args);
        return { ...rest, columns: this.core.doubles(ptr, rest.keys.length * rest.length) } satisfies PriceChartData;
      }
      case 'baseConfig':
        return this.core.call('baseConfig');
      case 'timeBacktest': {
        // Wall time of runBacktest on bars the registry holds, per run (for the speed report).
        const times: number[] = [];
        for (let i = 0; i < Number(args.reps ?? 1); i++) {
          const t0 = performance.now();
          this.core.call('backtestSummary', args);
          times.push(performance.now() - t0);
        }
        return times;
      }
      case 'timeCatalog':
        return timeCatalog(this.core, String(args.typed ?? ''));
      default:
        throw new Error(`Unbekannte Engine-Operation: ${op}`);
    }
  }

  async reply(request: EngineRequest): Promise<EngineReply> {
    try {
      return { id: request.id, ok: await this.handle(request.op, request.args) };
    } catch (e) {
      return { id: request.id, error: errorMessage(e) };
    }
  }
}

/** The buffers of typed arrays in an answer, handed over to the page instead of copied. */
export function transferables(reply: EngineReply): Transferable[] {
  if (!('ok' in reply) || reply.ok === null || typeof reply.ok !== 'object') return [];
  return Object.values(reply.ok).flatMap((v) => (ArrayBuffer.isView(v) ? [v.buffer as ArrayBuffer] : []));
}

/** The one-line message of any thrown value ('' when it carries none). */
export function errorMessage(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === 'string') return e;
  return '';
}
