import { createStore, type StoreApi } from 'zustand/vanilla';
import type { EngineClient } from '../../engine/client';
import { errorMessage } from '../../engine/host';
import type { ConfigRules } from '../../engine/rules';
import type { BacktestResult, StrategyConfig, WindowedBars } from '../../engine/types';
import { HISTORY_LIMIT, takeSnapshot } from './history';
import { marketActions } from './market';
import {
  readHiddenPresets,
  readSaved,
  readSetupCollapsed,
  readSlots,
  STORAGE_KEYS,
  write,
  writeSaved as writeSavedList,
  type KeyValueStorage,
} from './persistence';
import type { ConfigPatch, DeskState, DeskStore, TuneHint } from './types';

/** Research steps of the plain run that come with the tuning tools; absent until then. */
export interface RunResearch {
  zeroTradeSearch?(
    cfg: StrategyConfig,
    win: WindowedBars,
  ): Promise<{ cfg: StrategyConfig; result: BacktestResult; summary: string } | null>;
  computeTuneHints?(cfg: StrategyConfig, win: WindowedBars): Promise<Partial<Record<keyof StrategyConfig, TuneHint>>>;
}

export interface RunFrameOptions {
  /** Status text shown while the action runs. */
  status: string;
  /** Further fields published together with `running` at the start. */
  start?: Partial<DeskState>;
  /** The action's starting configuration; its bars are fetched with `barsForConfig`. */
  cfg: StrategyConfig;
  /** Error text when a failure carries no message of its own. */
  fallback: string;
  /** Computes the publication; null publishes nothing. `isCurrent` tells whether the run still owns the state. */
  compute: (win: WindowedBars, isCurrent: () => boolean) => Promise<Partial<DeskState> | null>;
}

/** What actions added by later tools (research, market update, chat) build on. */
export interface DeskKit {
  get: () => DeskStore;
  set: (partial: Partial<DeskState>) => void;
  rules: ConfigRules;
  engine: EngineClient;
  /** The undo snapshot an action takes before it changes the configuration. */
  snapshot: (forced: boolean) => Pick<DeskState, 'cfgPast' | 'cfgFuture'>;
  runFrame: (opts: RunFrameOptions) => Promise<void>;
  /** Takes a run token without a run frame (a market update that is not quiet). */
  takeRunToken: () => number;
  isCurrentToken: (token: number) => boolean;
  /** The market update's own counter: every update takes one. */
  takeUpdateToken: () => number;
  isCurrentUpdate: (token: number) => boolean;
}

export interface DeskDeps {
  rules: ConfigRules;
  engine: EngineClient;
  storage: KeyValueStorage | null;
  research?: RunResearch;
  now?: () => number;
  /** The pause before a run's computation, so the status line paints first. */
  sleep?: (ms: number) => Promise<void>;
  /** Timer of the first market update after start (tests pass one that never fires). */
  later?: (fn: () => void, ms: number) => void;
  /** Actions of later tools, built on the run frame and the other parts of the kit. */
  extend?: (kit: DeskKit) => Partial<DeskStore>;
}

export const RUN_PAINT_DELAY_MS = 40;
export const MIN_RUN_BARS = 20;
export const MC_PATHS_RUN = 2000;
export const MC_PATHS_ACTION = 4000;

const TOO_FEW_BARS = 'Zeitraum zu kurz — weniger als 20 Kerzen.';
const LOCKS = ['lockCapital', 'lockLeverage', 'lockStop', 'lockTp'] as const;

function runStatus(timeframe: string): string {
  if (timeframe === '1m') return '1-Minuten-Daten …';
  if (timeframe === '5m' || timeframe === '15m') return 'Intraday-Backtest …';
  return 'Backtest …';
}

/** Thrown by a run step to end the run with this message as the error. */
class RunFailure extends Error {}

/** Values that live beside the state and are never shown. */
interface Counters {
  run: number;
  update: number;
  snapshot: { last: number; now: number };
}

export type DeskStoreApi = StoreApi<DeskStore> & {
  /** The current run token (for actions added by later tools and for tests). */
  runToken(): number;
};

export function createDeskStore(deps: DeskDeps): DeskStoreApi {
  const { rules, engine, storage, research = {} } = deps;
  const now = deps.now ?? (() => Date.now());
  const sleep = deps.sleep ?? ((ms: number) => new Promise<void>((r) => setTimeout(r, ms)));
  const counters: Counters = { run: 0, update: 0, snapshot: { last: 0, now: 0 } };

  const base = rules.base4h();
  /** What the user kept (saved strategies, slots, hidden presets, collapse); never fails. */
  const readKept = (): Partial<DeskState> => {
    try {
      const saved = readSaved(storage, rules);
      return {
        saved,
        slots: readSlots(storage, rules, saved),
        hiddenPresets: readHiddenPresets(storage),
        setupCollapsed: readSetupCollapsed(storage),
      };
    } catch {
      return {};
    }
  };
  const initial: DeskState = {
    cfg: rules.clearedConfig(),
    bars: base,
    result: null,
    running: false,
    updating: false,
    status: null,
    error: null,
    saved: [],
    hiddenPresets: [],
    slots: [null, null, null],
    tuneHints: {},
    tuneSummary: null,
    wf: null,
    mc: null,
    sampleStart: base.first,
    sampleEnd: base.last,
    lastUpdateNote: null,
    offline: null,
    mobileTab: 'setup',
    setupCollapsed: false,
    selected: [],
    cfgPast: [],
    cfgFuture: [],
    // From the first paint on: a deletion or save must never start from empty lists, or it
    // would overwrite what was kept.
    ...readKept(),
  };

  const store = createStore<DeskStore>()((set, get) => {
    const market = marketActions({ get, set, engine, storage, sleep, counters, later: deps.later });
    const snapshot = (forced: boolean) => {
      counters.snapshot.now = now();
      const { cfg, cfgPast, cfgFuture } = get();
      return takeSnapshot(cfg, { cfgPast, cfgFuture }, counters.snapshot, forced);
    };

    /**
     * The run frame: take a token, show the status, let it paint, fetch the bars, compute, and
     * publish only while the token is current. A stale run drops its outcome and its failure.
     */
    const runFrame = async (opts: RunFrameOptions) => {
      const token = ++counters.run;
      const isCurrent = () => counters.run === token;
      set({ running: true, status: opts.status, error: null, ...opts.start });
      await sleep(RUN_PAINT_DELAY_MS);
      try {
        const win = await engine.barsForConfig(opts.cfg);
        if (!isCurrent()) return;
        const publication = await opts.compute(win, isCurrent);
        if (!isCurrent() || publication === null) return;
        set({ ...publication, running: false, status: null });
      } catch (e) {
        if (!isCurrent()) return;
        set({ running: false, status: null, error: errorMessage(e) || opts.fallback });
      }
    };

    const run = (switchTab = true) => {
      const startCfg = { ...get().cfg };
      void runFrame({
        status: runStatus(startCfg.timeframe),
        start: switchTab ? { mobileTab: 'charts' } : undefined,
        cfg: startCfg,
        fallback: 'Backtest fehlgeschlagen',
        compute: async (win, isCurrent) => {
          if (win.bars.length < MIN_RUN_BARS) throw new RunFailure(TOO_FEW_BARS);
          set({ status: 'Backtest …' });
          let cfg = startCfg;
          let result = await engine.backtest(win.bars, cfg);
          if (!isCurrent()) return null;
          let summary: string | null = null;
          if (result.nTrades === 0 && research.zeroTradeSearch) {
            set({ status: '0 Trades — suche kleinste Werte …' });
            const outcome = await research.zeroTradeSearch(startCfg, win);
            if (!isCurrent()) return null;
            if (outcome) {
              summary = outcome.summary;
              if (outcome.result.nTrades > 0) {
                cfg = rules.applyLocked(startCfg, outcome.cfg);
                result = outcome.result;
              }
            }
          }
          const tuneHints = research.computeTuneHints ? await research.computeTuneHints(cfg, win) : {};
          const mc = await engine.monteCarlo(cfg, result, MC_PATHS_RUN);
          return {
            cfg,
            bars: win.bars,
            result,
            tuneHints,
            tuneSummary: summary ?? get().tuneSummary,
            wf: null,
            mc,
            sampleStart: win.from,
            sampleEnd: win.to,
            selected: [],
            ...(switchTab ? { mobileTab: 'charts' as const } : {}),
          };
        },
      });
    };

    /** Replaces the configuration as a whole (forced snapshot), then runs. */
    const loadConfig = (next: StrategyConfig, alsoClear: Partial<DeskState> = {}) => {
      const history = snapshot(true);
      set({ ...history, cfg: next, tuneHints: {}, tuneSummary: null, ...alsoClear });
      run(true);
    };

    const stepHistory = (from: 'cfgPast' | 'cfgFuture', to: 'cfgPast' | 'cfgFuture') => {
      const state = get();
      const source = state[from];
      if (source.length === 0) return;
      counters.snapshot.last = 0;
      set({
        cfg: { ...source[source.length - 1] },
        [from]: source.slice(0, -1),
        [to]: [...state[to], { ...state.cfg }].slice(-HISTORY_LIMIT),
        tuneHints: {},
      } as Partial<DeskState>);
      run(true);
    };

    const writeSaved = (list: DeskState['saved']) => writeSavedList(storage, rules, list);

    const kit: DeskKit = {
      get,
      set,
      rules,
      engine,
      snapshot,
      runFrame,
      takeRunToken: () => ++counters.run,
      isCurrentToken: (token) => counters.run === token,
      takeUpdateToken: () => ++counters.update,
      isCurrentUpdate: (token) => counters.update === token,
    };

    return {
      ...initial,

      setCfg(patch: ConfigPatch) {
        const state = get();
        const history = snapshot(false);
        const tuneHints = { ...state.tuneHints };
        for (const key of Object.keys(patch)) delete tuneHints[key as keyof typeof tuneHints];

        const merged = { ...state.cfg, ...patch } as StrategyConfig;
        // Closed locks keep their guarded fields; a lock the patch opens releases them at once.
        const guard = { ...state.cfg };
        for (const lock of LOCKS) if (patch[lock] === false) guard[lock] = false;
        let next = rules.applyLocked(guard, merged);
        for (const lock of LOCKS) next[lock] = merged[lock];

        if ('timeframe' in patch && next.useHtfBias && !rules.higherTimeframes(next.timeframe).includes(next.htfTimeframe)) {
          next = { ...next, htfTimeframe: rules.defaultHtf(next.timeframe) };
        }
        if (patch.useHtfBias === true && !next.htfTimeframe) {
          next = { ...next, htfTimeframe: rules.defaultHtf(next.timeframe) };
        }
        set({ ...history, cfg: rules.clampStop(next), tuneHints });
      },

      undoCfg: () => stepHistory('cfgPast', 'cfgFuture'),
      redoCfg: () => stepHistory('cfgFuture', 'cfgPast'),

      loadPreset(id: string) {
        const preset = rules.tables().presets.find((p) => p.id === id);
        if (!preset) return;
        loadConfig(rules.applyLocked(get().cfg, rules.completeConfig(preset.cfg)), { wf: null });
      },

      loadSaved(name: string) {
        const entry = get().saved.find((s) => s.name === name);
        if (!entry) return;
        loadConfig(rules.applyLocked(get().cfg, rules.completeConfig(entry.cfg)));
      },

      loadSlot(index: number) {
        const slot = get().slots[index];
        if (!slot) return;
        loadConfig(rules.applyLocked(get().cfg, rules.completeConfig(slot.cfg)));
      },

      clearFields() {
        const history = snapshot(true);
        set({
          ...history,
          cfg: rules.clearedConfig(),
          tuneHints: {},
          tuneSummary: null,
          wf: null,
          mc: null,
          error: null,
          result: null,
          selected: [],
        });
      },

      init() {
        // Restores what the user kept at once, not after the worker's answers: an edit meanwhile
        // would start from empty lists and then be overwritten by the late read. Any failure
        // leaves the initial state, without a message.
        set(readKept());
        void (async () => {
          try {
            await market.restoreLiveCaches();
            const bars = await engine.base4h();
            set({ bars, sampleStart: bars.first, sampleEnd: bars.last });
          } catch {
            /* reading back never fails visibly */
          }
        })();
        market.scheduleFirstUpdate();
      },

      updateMarket: market.updateMarket,

      run,

      runMonteCarlo() {
        const { result, cfg } = get();
        if (result && result.trades.length >= 6) {
          void (async () => {
            try {
              const mc = await engine.monteCarlo(cfg, result, MC_PATHS_ACTION);
              if (mc) {
                set({ mc, mobileTab: 'charts', tuneSummary: `${mc.blurb} 4000 Pfade, Bootstrap + Reihenfolge.`, error: null });
              } else {
                set({ mc: null, mobileTab: 'charts', error: 'Zu wenig Trades für Monte Carlo (mindestens 6).' });
              }
            } catch (e) {
              set({ mc: null, mobileTab: 'charts', error: errorMessage(e) || 'Monte Carlo fehlgeschlagen' });
            }
          })();
          return;
        }
        const startCfg = { ...cfg };
        void runFrame({
          status: 'Backtest, danach Monte Carlo …',
          cfg: startCfg,
          fallback: 'Monte Carlo fehlgeschlagen',
          compute: async (win, isCurrent) => {
            const res = await engine.backtest(win.bars, startCfg);
            if (!isCurrent()) return null;
            const mc = await engine.monteCarlo(startCfg, res, MC_PATHS_ACTION);
            return {
              bars: win.bars,
              result: res,
              mc,
              wf: null,
              tuneSummary: mc ? mc.blurb : 'Weniger als 6 Trades — Monte Carlo braucht eine Stichprobe.',
              sampleStart: win.from,
              sampleEnd: win.to,
              mobileTab: 'charts',
              selected: [],
              error: null,
            };
          },
        });
      },

      saveCurrent() {
        const { cfg, saved } = get();
        const name = cfg.name.trim() || 'Strategie';
        const list = [{ name, cfg: { ...cfg, name } }, ...saved.filter((s) => s.name !== name)];
        if (!writeSaved(list)) return;
        set({ saved: list });
      },

      saveSlot(index: number) {
        if (!(index >= 0 && index < 3)) return;
        const { cfg, slots } = get();
        const next = [...slots];
        next[index] = { name: cfg.name.trim() || `Preset ${index + 1}`, cfg: { ...cfg } };
        if (!write(storage, STORAGE_KEYS.slots, JSON.stringify(next))) return;
        set({ slots: next });
      },

      removeSaved(name: string) {
        const list = get().saved.filter((s) => s.name !== name);
        if (!writeSaved(list)) return;
        set({ saved: list });
      },

      hidePreset(id: string) {
        if (!rules.tables().presets.some((p) => p.id === id)) return;
        const hidden = get().hiddenPresets;
        const next = hidden.includes(id) ? hidden : [...hidden, id];
        write(storage, STORAGE_KEYS.hiddenPresets, JSON.stringify(next));
        set({ hiddenPresets: next });
      },

      setMobileTab: (tab) => set({ mobileTab: tab }),

      toggleSetup() {
        const collapsed = !get().setupCollapsed;
        write(storage, STORAGE_KEYS.setupCollapsed, collapsed ? '1' : '0');
        set({ setupCollapsed: collapsed });
      },

      toggleSelected(id: string) {
        const selected = get().selected;
        set({ selected: selected.includes(id) ? selected.filter((s) => s !== id) : [...selected, id] });
      },
      selectWinners: () => set({ selected: (get().result?.trades ?? []).filter((t) => t.pnl > 0).map((t) => t.id) }),
      selectLosers: () => set({ selected: (get().result?.trades ?? []).filter((t) => !(t.pnl > 0)).map((t) => t.id) }),
      clearSelected: () => set({ selected: [] }),
      ...deps.extend?.(kit),
    };
  });

  return Object.assign(store, { runToken: () => counters.run });
}
