import type { EngineClient } from './client';
import { errorMessage } from './host';
import type { EngineModule } from './wasm';
import type { BacktestResult, BarsInfo, StrategyConfig, Trade, TuneHintMap } from './types';

/** The searches of the research layer the desk runs (the core's "research" operation). */
export type SearchKind = 'hints' | 'zerotrade' | 'autotune' | 'wfcheck' | 'lookahead' | GoalKind;

/** The goal searches and the price-leg search (the core's "goalSearch" operation). */
export type GoalKind = 'winrate' | 'winloss' | 'besttf' | 'streak' | 'wfsearch' | 'legs';

const GOAL_KINDS: readonly string[] = ['winrate', 'winloss', 'besttf', 'streak', 'wfsearch', 'legs'];

/** A walk-forward fold as the core reports it. */
export interface WalkForwardFold {
  i: number;
  trainFrom: number;
  trainTo: number;
  testFrom: number;
  testTo: number;
  isN: number;
  isWr: number;
  isPf: number;
  isPnl: number;
  oosN: number;
  oosWr: number;
  oosPf: number;
  oosPnl: number;
  pass: boolean;
}

/** A type alias (not an interface), so it is assignable to the store's loose record. */
export type WalkForwardReport = {
  folds: WalkForwardFold[];
  tested: number;
  oosN: number;
  oosWins: number;
  oosLosses: number;
  oosWr: number;
  oosPf: number;
  oosFinal: number;
  efficiency: number;
  foldsPass: number;
  verdict: 'robust' | 'maessig' | 'schwach';
  /** The engine's German label of the verdict. */
  verdictLabel: string;
  blurb: string;
  result: BacktestResult;
};

export interface SearchOutcome {
  cfg: StrategyConfig;
  result: BacktestResult;
  tested: number;
  summary: string;
  wf?: WalkForwardReport;
}

export interface SearchAnswers {
  hints: TuneHintMap;
  zerotrade: SearchOutcome | null;
  autotune: SearchOutcome;
  wfcheck: SearchOutcome;
  lookahead: LookaheadReport;
  winrate: SearchOutcome;
  winloss: SearchOutcome;
  besttf: SearchOutcome;
  streak: SearchOutcome;
  wfsearch: SearchOutcome;
  legs: SearchOutcome;
}

/** The lookahead check: runs on bars cut after trade entries, and the first trade that changed. */
export interface LookaheadReport {
  cuts: number;
  checked: number;
  clean: boolean;
  firstDifference: {
    cutTime: number;
    tradeId: string;
    /** "missing", "extra" or the first differing trade field ("exit", "pnl", …). */
    field: string;
    full: Trade | null;
    cut: Trade | null;
  } | null;
}

/** The core operation of a search: goal searches and price legs are "goalSearch", the lookahead check
 * is one of its own, the rest are "research". */
const searchOp = (kind: SearchKind): string =>
  GOAL_KINDS.includes(kind) ? 'goalSearch' : kind === 'lookahead' ? 'lookahead' : 'research';

export type SearchProgress = (done: number, total: number) => void;

/** Thrown when a search was stopped (by the user or by a newer one); it publishes nothing. */
export class SearchCancelled extends Error {
  constructor() {
    super('Suche abgebrochen.');
  }
}

/**
 * The desk's searches. One runs at a time: starting one, or `cancel`, stops the one in flight at
 * once and its promise rejects with SearchCancelled.
 */
export interface ResearchClient {
  search<K extends SearchKind>(
    kind: K,
    cfg: StrategyConfig,
    bars: BarsInfo,
    onProgress?: SearchProgress,
    /** First tradable time of every backtest of the search (see EngineClient.backtest). */
    from?: number,
    /** The goal searches' own values (target, wins and losses, amount and fixed values, …). */
    args?: object,
  ): Promise<SearchAnswers[K]>;
  cancel(): void;
}

/** Bars as one typed block t,o,h,l,c,v,f of `length` values each (handed over, never JSON). */
export interface BarBlock {
  length: number;
  columns: Float64Array;
}

export interface ResearchRequest {
  id: number;
  search: SearchKind;
  cfg: StrategyConfig;
  bars: BarBlock;
  from?: number;
  args?: object;
}

/** Runs a search's core operation on a core instance (on all the threads it has), with the bar block
 * copied into its memory. */
export function runSearch(
  core: EngineModule,
  search: SearchKind,
  cfg: StrategyConfig,
  bars: BarBlock,
  from?: number,
  args?: object,
): unknown {
  const { threads } = core;
  const request = GOAL_KINDS.includes(search) ? { search, cfg, from, threads, args: args ?? {} } : { search, cfg, from, threads };
  return core.callWithDoubles(searchOp(search), request, 'bars', bars.columns, bars.length);
}

/** Asks a search worker to warm its core up while it has nothing else to do (no reply). */
export interface WarmUpRequest {
  warmUp: true;
}

export type ResearchReply =
  | { id: number; ok: unknown }
  | { id: number; error: string }
  | { id: number; progress: { done: number; total: number } };

/**
 * Searches in a worker of their own (a second instance of the core), so that stopping one is
 * ending that worker: no search can hold the engine worker, and a stopped one never answers. The
 * bars come from the engine worker as one typed block, handed over (transferred) twice and never
 * turned into JSON. With `warm`, every worker warms its core up once it is idle (after its first
 * request, or at once when it replaces a stopped one), so a search seldom meets a cold core.
 */
export function workerResearchClient(
  engine: EngineClient,
  makeWorker: () => Worker,
  options: { warm?: boolean } = {},
): ResearchClient {
  let worker: Worker | null = null;
  let nextId = 1;
  let pending: { id: number; reject: (e: Error) => void } | null = null;
  const warmed = new WeakSet<Worker>();
  // Queued behind whatever the worker was already asked, so it never delays that.
  const warmUp = (w: Worker) => {
    if (!options.warm || warmed.has(w)) return;
    warmed.add(w);
    w.postMessage({ warmUp: true } satisfies WarmUpRequest);
  };

  const stop = () => {
    if (!pending) return;
    worker?.terminate();
    // The next search need not wait for a core to load: a fresh worker starts loading it now.
    worker = makeWorker();
    warmUp(worker);
    const { reject } = pending;
    pending = null;
    reject(new SearchCancelled());
  };

  return {
    async search(kind, cfg, bars, onProgress, from, args) {
      stop();
      const id = nextId++;
      // Claim the slot before the bars arrive, so a newer search or cancel stops this one too.
      const claimed = new Promise<never>((_, reject) => (pending = { id, reject }));
      const block = await Promise.race([engine.raw<BarBlock>('barBlock', { handle: bars.handle }), claimed]);
      if (pending?.id !== id) throw new SearchCancelled();
      const w = (worker ??= makeWorker());
      const answer = new Promise<unknown>((resolve, reject) => {
        w.onmessage = (event: MessageEvent<ResearchReply>) => {
          const reply = event.data;
          if (reply.id !== id || pending?.id !== id) return;
          if ('progress' in reply) {
            onProgress?.(reply.progress.done, reply.progress.total);
            return;
          }
          pending = null;
          if ('error' in reply) reject(new Error(reply.error));
          else resolve(reply.ok);
        };
        w.onerror = () => {
          if (pending?.id !== id) return;
          pending = null;
          worker = null;
          reject(new Error('Die Such-Engine konnte nicht starten. Bitte das Fenster neu laden.'));
        };
      });
      w.postMessage({ id, search: kind, cfg, bars: block, from, args } satisfies ResearchRequest, [block.columns.buffer as ArrayBuffer]);
      warmUp(w);
      return (await Promise.race([answer, claimed])) as never;
    },
    cancel: stop,
  };
}

/** Searches on this thread (tests, timing scripts); `cancel` only drops the answer of the one in flight. */
export function localResearchClient(engine: EngineClient, core: EngineModule): ResearchClient {
  let current = 0;
  return {
    async search(kind, cfg, bars, onProgress, from, args) {
      const id = ++current;
      const block = await engine.raw<BarBlock>('barBlock', { handle: bars.handle });
      if (id !== current) throw new SearchCancelled();
      core.onSearchProgress(onProgress ?? null);
      try {
        const answer = runSearch(core, kind, cfg, block, from, args);
        if (id !== current) throw new SearchCancelled();
        return answer as never;
      } catch (e) {
        if (e instanceof SearchCancelled) throw e;
        throw new Error(errorMessage(e));
      } finally {
        core.onSearchProgress(null);
      }
    },
    cancel() {
      current++;
    },
  };
}

/** Names the worker of checks that run beside the page (see research.worker). */
export const BACKGROUND_WORKER = 'lodrin-background-checks';

/**
 * A research client on workers of its own. `background`: for checks that run while the page draws a
 * result (the lookahead check), on one core fewer than there are, so they never take the page's.
 */
export function startResearchWorker(engine: EngineClient, options: { warm?: boolean; background?: boolean } = {}): ResearchClient {
  const name = options.background ? BACKGROUND_WORKER : 'lodrin-research';
  return workerResearchClient(engine, () => new Worker(new URL('./research.worker.ts', import.meta.url), { type: 'module', name }), options);
}
