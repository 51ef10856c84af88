// What every slice of the store builds on: the engine and rules, storage, the clock, and the run
// frame with its tokens and the undo snapshot. One kit is made per store; each slice receives it.
import type { StateCreator } from 'zustand/vanilla';
import type { EngineClient } from '../../engine/client';
import { errorMessage } from '../../engine/host';
import type { ConfigRules } from '../../engine/rules';
import type { LookaheadReport } from '../../engine/research';
import type { BacktestResult, BarsInfo, StrategyConfig, WindowedBars } from '../../engine/types';
import { engineBarOwners, type BarOwners } from './barOwners';
import { takeSnapshot } from './history';
import { noticingWriter, SAVE_FAILED, type KeyValueStorage } from './persistence';
import type { DeskStore } from './slices';
import type { DeskState, TuneHint, WalkForwardReport } from './types';

/** Research steps of the plain run that come with the tuning tools; absent until then. */
export interface RunResearch {
  zeroTradeSearch?(
    cfg: StrategyConfig,
    win: WindowedBars,
  ): Promise<{ cfg: StrategyConfig; result: BacktestResult; summary: string } | null>;
  computeTuneHints?(cfg: StrategyConfig, win: WindowedBars): Promise<Partial<Record<keyof StrategyConfig, TuneHint>>>;
  /** Auto-Tune and the walk-forward check; `progress` hears backtests done and planned so far. */
  autoTune?(cfg: StrategyConfig, win: WindowedBars, progress: SearchProgress): Promise<SearchOutcome>;
  walkForwardCheck?(cfg: StrategyConfig, win: WindowedBars, progress: SearchProgress): Promise<SearchOutcome>;
  /** A goal search or the price-leg search of the experimental panel. */
  goalSearch?(
    kind: GoalSearchKind,
    args: GoalSearchArgs,
    cfg: StrategyConfig,
    win: WindowedBars,
    progress: SearchProgress,
  ): Promise<SearchOutcome>;
  /** Stops the search in flight at once; its promise rejects and nothing is published. */
  cancel?(): void;
  /** The lookahead check of a run, on a worker of its own (a newer check stops the older one). */
  lookahead?(cfg: StrategyConfig, bars: BarsInfo, from: number): Promise<LookaheadReport>;
}

export type GoalSearchKind = 'winrate' | 'winloss' | 'besttf' | 'streak' | 'wfsearch' | 'legs';

/** The values a goal search needs besides the configuration and its bars. */
export interface GoalSearchArgs {
  target?: number;
  wins?: number;
  losses?: number;
  ignoreLocks?: boolean;
  amount?: number;
  fixed?: FixedValues;
}

/** Values the user fixes for the price-leg search; absent ones are derived from the legs. */
export interface FixedValues {
  capital?: number;
  leverage?: number;
  tpPct?: number;
  slPct?: number;
}

export type SearchProgress = (done: number, total: number) => void;

export interface RunFrameOptions {
  /** Status text shown while the action runs. */
  status: string;
  /** Further fields published together with `running` at the start. */
  start?: Partial<DeskStore>;
  /** The action's starting configuration; its bars are fetched with `barsForConfig`. */
  cfg: StrategyConfig;
  /** Error text when a failure carries no message of its own. */
  fallback: string;
  /** Computes the publication; null publishes nothing. `isCurrent` tells whether the run still owns the state. */
  compute: (win: WindowedBars, isCurrent: () => boolean) => Promise<Partial<DeskStore> | null>;
}

/** What a search hands back to a research action. */
export interface SearchOutcome {
  cfg: StrategyConfig;
  result: BacktestResult;
  summary: string;
  wf?: WalkForwardReport | null;
}

export interface ResearchActionOptions {
  status: string;
  fallback: string;
  /** Input check before anything starts: a message ends the action with it as the error. */
  check?: () => string | null;
  /** The search, on the starting configuration and its bars; null fails with the fallback text. */
  search: (cfg: StrategyConfig, win: WindowedBars, isCurrent: () => boolean) => Promise<SearchOutcome | null>;
  /** Auto-Tune leaves the marked trades as they were. */
  keepSelected?: boolean;
  /** A starting configuration other than the current one; it is published at the start. */
  cfg?: StrategyConfig;
  /** The configuration published at the end (default: the outcome's through the starting locks). */
  publishCfg?: (outcome: StrategyConfig, start: StrategyConfig) => StrategyConfig;
  /** The outcome's walk-forward report is not shown. */
  dropWf?: boolean;
}

/** Values that live beside the state and are never shown. */
export interface Counters {
  run: number;
  update: number;
  snapshot: { last: number; now: number };
}

export interface DeskKit {
  rules: ConfigRules;
  engine: EngineClient;
  storage: KeyValueStorage | null;
  /** Writes to storage; the first refusal in a row tells the user (`error`), later ones stay quiet. */
  save: (key: string, value: string) => boolean;
  research: RunResearch;
  now: () => number;
  sleep: (ms: number) => Promise<void>;
  later: (fn: () => void, ms: number) => void;
  /** The run, update and snapshot counters; only the market update moves them by hand. */
  counters: Counters;
  /** Owners of the bars each run holds in the engine; the shown run's stay, the others are released. */
  owners: BarOwners;
  /** The undo snapshot an action takes before it changes the configuration. */
  snapshot: (forced: boolean) => Pick<DeskState, 'cfgPast' | 'cfgFuture'>;
  /** Token, status, paint pause, bars, compute, publish only while the token is current. */
  runFrame: (opts: RunFrameOptions) => Promise<void>;
  /** Replaces the configuration as a whole (forced snapshot, hints and summary dropped), then runs. */
  loadConfig: (next: StrategyConfig, alsoClear?: Partial<DeskStore>) => void;
  /** A research action: forced snapshot, run frame, the found configuration through the locks. */
  researchAction: (opts: ResearchActionOptions) => void;
  /** Takes a run token without a run frame (a market update that is not quiet). */
  takeRunToken: () => number;
  isCurrentToken: (token: number) => boolean;
  /** The market update's own counter: every update takes one. */
  takeUpdateToken: () => number;
  isCurrentUpdate: (token: number) => boolean;
}

/**
 * A slice of the store in zustand's own pattern, given the kit: `(kit) => (set, get, api) => slice`.
 * `S` is the store the slice lives in (the desk's, or the desk's plus a test's extension).
 */
export type DeskSlice<T, S extends DeskStore = DeskStore> = (kit: DeskKit) => StateCreator<S, [], [], T>;

export const RUN_PAINT_DELAY_MS = 40;
export const MC_PATHS_RUN = 2000;

/** Thrown by a run step to end the run with this message as the error ('' for the fallback text). */
export class RunFailure extends Error {}

export interface KitDeps {
  rules: ConfigRules;
  engine: EngineClient;
  storage: KeyValueStorage | null;
  research?: RunResearch;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
  later?: (fn: () => void, ms: number) => void;
}

export function deskKit(
  deps: KitDeps,
  set: (partial: Partial<DeskStore>) => void,
  get: () => DeskStore,
): DeskKit {
  const { rules, engine } = deps;
  const now = deps.now ?? (() => Date.now());
  const sleep = deps.sleep ?? ((ms: number) => new Promise<void>((r) => setTimeout(r, ms)));
  const later = deps.later ?? ((fn: () => void, ms: number) => void setTimeout(fn, ms));
  const counters: Counters = { run: 0, update: 0, snapshot: { last: 0, now: 0 } };
  const owners = engineBarOwners(engine);

  const snapshot = (forced: boolean) => {
    counters.snapshot.now = now();
    const { cfg, cfgPast, cfgFuture } = get();
    return takeSnapshot(cfg, { cfgPast, cfgFuture }, counters.snapshot, forced);
  };

  // A stale run drops its outcome and its failure.
  const runFrame = async (opts: RunFrameOptions) => {
    const token = ++counters.run;
    const isCurrent = () => counters.run === token;
    set({ running: true, status: opts.status, error: null, ...opts.start });
    await sleep(RUN_PAINT_DELAY_MS);
    const owner = owners.take();
    try {
      const win = await engine.barsForConfig(opts.cfg, owner);
      if (!isCurrent()) return;
      const publication = await opts.compute(win, isCurrent);
      if (!isCurrent() || publication === null) return;
      set({ ...publication, running: false, status: null });
      if (publication.bars === win.bars) owners.show(owner);
    } catch (e) {
      if (!isCurrent()) return;
      set({ running: false, status: null, error: errorMessage(e) || opts.fallback });
    } finally {
      owners.end(owner);
    }
  };

  const researchAction = (opts: ResearchActionOptions) => {
    const failed = opts.check?.();
    if (failed) {
      set({ error: failed, tuneSummary: null });
      return;
    }
    const startCfg = { ...(opts.cfg ?? get().cfg) };
    set(snapshot(true));
    void runFrame({
      status: opts.status,
      start: opts.cfg ? { cfg: startCfg } : undefined,
      cfg: startCfg,
      fallback: opts.fallback,
      compute: async (win, isCurrent) => {
        const outcome = await opts.search(startCfg, win, isCurrent);
        if (!isCurrent()) return null;
        if (!outcome) throw new RunFailure('');
        const cfg = opts.publishCfg ? opts.publishCfg(outcome.cfg, startCfg) : rules.applyLocked(startCfg, outcome.cfg);
        const hintsCfg = opts.publishCfg ? cfg : outcome.cfg;
        const tuneHints = deps.research?.computeTuneHints ? await deps.research.computeTuneHints(hintsCfg, win) : {};
        if (!isCurrent()) return null;
        const mc = await engine.monteCarlo(hintsCfg, outcome.result, MC_PATHS_RUN);
        return {
          cfg,
          bars: win.bars,
          result: outcome.result,
          tuneHints,
          tuneSummary: outcome.summary,
          wf: opts.dropWf ? null : (outcome.wf ?? null),
          mc,
          sampleStart: win.from,
          sampleEnd: win.to,
          mobileTab: 'charts',
          ...(opts.keepSelected ? {} : { selected: [] }),
        };
      },
    });
  };

  return {
    rules,
    engine,
    storage: deps.storage,
    save: noticingWriter(deps.storage, () => set({ error: SAVE_FAILED })),
    research: deps.research ?? {},
    now,
    sleep,
    later,
    counters,
    owners,
    snapshot,
    runFrame,
    loadConfig(next, alsoClear = {}) {
      set({ ...snapshot(true), cfg: next, tuneHints: {}, tuneSummary: null, ...alsoClear });
      get().run(true);
    },
    researchAction,
    takeRunToken: () => ++counters.run,
    isCurrentToken: (token) => counters.run === token,
    takeUpdateToken: () => ++counters.update,
    isCurrentUpdate: (token) => counters.update === token,
  };
}
