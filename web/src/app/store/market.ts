// The live market update of the store: fetch the candles after the last known one from the
// exchanges, merge them into the engine's series registry, keep them in the live caches, and run
// the current configuration again on the longer series. Also the two start steps that bring the
// cached candles back and schedule the first, quiet update.
import type { EngineClient } from '../../engine/client';
import type { Bar, BaseSeries } from '../../engine/types';
import { fetchLive, type LiveSource } from '../../data/exchange';
import { restoreLiveCaches, saveLiveCaches, type CacheStorage } from '../../data/liveCache';
import { formatDateTime } from '../controls/format';
import type { DeskState, DeskStore } from './types';

export const FIRST_UPDATE_DELAY_MS = 250;
const UPDATE_PAINT_DELAY_MS = 40;

export interface UpdateOptions {
  quiet?: boolean;
}

/** What the update needs of the store it lives in. */
export interface MarketDeps {
  get(): DeskStore;
  set(patch: Partial<DeskState>): void;
  engine: Pick<EngineClient, 'merge' | 'lastBarTime' | 'liveTail' | 'barsForConfig' | 'backtest'>;
  storage: CacheStorage | null;
  sleep(ms: number): Promise<void>;
  /** The store's run and update counters (shared with its run frame). */
  counters: { run: number; update: number };
  /** Timer for the first update after start. */
  later?: (fn: () => void, ms: number) => void;
}

export interface MarketActions {
  updateMarket(options?: UpdateOptions): void;
  /** Start step: merge the cached live candles back into the registry. */
  restoreLiveCaches(): Promise<void>;
  /** Start step: a quiet update shortly after the desk has come up. */
  scheduleFirstUpdate(): void;
}

/** One timeframe's fetch; a failed 5- or 1-minute fetch counts as no bars from no source. */
interface Fetched {
  bars: Bar[];
  source: LiveSource | '';
}
const NO_BARS: Fetched = { bars: [], source: '' };
const grouped = new Intl.NumberFormat('de-DE');

/** The line shown after an update: what was added up to when, or that nothing was new. */
export function updateNote(added: Record<BaseSeries, number>, sources: string[], last4h: number): string {
  const time = formatDateTime(last4h);
  if (added['4h'] + added['5m'] + added['1m'] <= 0) return `Aktuell bis ${time} UTC`;
  let note = `+${grouped.format(added['4h'])} × 4H`;
  if (added['5m'] !== 0) note += ` · +${grouped.format(added['5m'])} × 5m`;
  if (added['1m'] !== 0) note += ` · +${grouped.format(added['1m'])} × 1m`;
  const named = [...new Set(sources.filter((s) => s !== ''))];
  return `${note} bis ${time} UTC (${named.join('/')})`;
}

function failureText(e: unknown): string {
  const message = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return message ? `Update fehlgeschlagen: ${message}` : 'Marktdaten konnten nicht geladen werden';
}

export function marketActions(deps: MarketDeps): MarketActions {
  const { get, set, engine, storage, sleep, counters } = deps;
  const later = deps.later ?? ((fn, ms) => void setTimeout(fn, ms));

  const merge = (base: BaseSeries, fetched: Fetched) =>
    fetched.bars.length > 0 ? engine.merge(base, fetched.bars) : Promise.resolve(0);

  async function update(quiet: boolean): Promise<void> {
    const updateToken = ++counters.update;
    // A loud update is a run of its own: it voids any run in flight and is voided by the next.
    const runToken = quiet ? counters.run : ++counters.run;
    const updateCurrent = () => counters.update === updateToken;
    const runCurrent = () => counters.run === runToken;
    // A newer update owns the outcome. When that one is quiet it does not take over `running`,
    // so a loud update that still holds the run token hands it back instead of leaving it set.
    const yieldToNewer = () => {
      if (!quiet && runCurrent()) set({ running: false, status: null });
    };

    if (quiet) set({ updating: true, status: get().status ?? 'Marktdaten …' });
    else set({ updating: true, running: true, status: 'Marktdaten werden geladen …', error: null });
    await sleep(UPDATE_PAINT_DELAY_MS);

    try {
      const after4h = await engine.lastBarTime('4h');
      const after5m = (await engine.lastBarTime('5m')) || after4h;
      const after1m = (await engine.lastBarTime('1m')) || after5m;

      // The three fetches run side by side; only the 4-hour one may fail the update.
      const [r4h, r5m, r1m] = await Promise.allSettled([
        fetchLive('4h', after4h),
        fetchLive('5m', after5m),
        fetchLive('1m', after1m),
      ]);
      if (r4h.status === 'rejected') throw r4h.reason;
      const f4h: Fetched = r4h.value;
      const f5m: Fetched = r5m.status === 'fulfilled' ? r5m.value : NO_BARS;
      const f1m: Fetched = r1m.status === 'fulfilled' ? r1m.value : NO_BARS;

      set({ offline: null }); // the exchange answered
      const added = {
        '4h': await merge('4h', f4h),
        '5m': await merge('5m', f5m),
        '1m': await merge('1m', f1m),
      };
      // The registry took the bars either way, so the caches follow it even for a superseded update.
      await saveLiveCaches(engine, storage);
      if (!updateCurrent()) return yieldToNewer();

      const last4h = await engine.lastBarTime('4h');
      const note = updateNote(added, [f4h.source, f5m.source, f1m.source], last4h);

      const state = get();
      if (quiet && (state.running || !runCurrent() || state.result === null)) {
        const busy = state.running || !runCurrent();
        set({
          lastUpdateNote: note,
          updating: false,
          sampleEnd: Math.max(state.sampleEnd, last4h),
          ...(busy ? {} : { status: null }),
        });
        return;
      }
      if (!quiet && !runCurrent()) {
        set({ updating: false, lastUpdateNote: note });
        return;
      }

      set(quiet ? { lastUpdateNote: note } : { lastUpdateNote: note, updating: false, status: 'Backtest mit neuen Daten …' });
      const cfg = { ...get().cfg };
      const win = await engine.barsForConfig(cfg);
      if (!updateCurrent()) return yieldToNewer();
      if (!quiet && !runCurrent()) {
        set({ updating: false, lastUpdateNote: note });
        return;
      }
      if (quiet && (get().running || !runCurrent())) {
        set({ updating: false, lastUpdateNote: note });
        return;
      }

      const result = await engine.backtest(win.bars, cfg, win.from);
      // The engine answers asynchronously, so a run or update may have started meanwhile.
      if (!updateCurrent()) return yieldToNewer();
      if (!runCurrent() || (quiet && get().running)) {
        set({ updating: false, lastUpdateNote: note });
        return;
      }
      set({
        bars: win.bars,
        result,
        running: false,
        updating: false,
        status: null,
        sampleStart: win.from,
        sampleEnd: win.to,
        lastUpdateNote: note,
        ...(quiet ? {} : { mobileTab: 'charts' as const }),
      });
    } catch (e) {
      if (!updateCurrent()) return yieldToNewer();
      if (quiet) {
        set({ updating: false, offline: failureText(e) });
      } else if (runCurrent()) {
        set({ updating: false, running: false, status: null, error: failureText(e) });
      } else {
        // A run started meanwhile owns `running` and the status line.
        set({ updating: false, error: failureText(e) });
      }
    }
  }

  return {
    updateMarket: (options) => void update(options?.quiet === true),
    restoreLiveCaches: () => restoreLiveCaches(engine, storage),
    scheduleFirstUpdate: () => later(() => void update(true), FIRST_UPDATE_DELAY_MS),
  };
}
