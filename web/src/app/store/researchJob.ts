// A research action as a job: the run frame's research action, plus the job record that the status
// box reads (backtests done and planned) and the stop button ends. A stopped job restores the store
// as it was before the action; a superseded one is stopped at its next progress report.
import type { StoreApi } from 'zustand/vanilla';
import type { StrategyConfig, WindowedBars } from '../../engine/types';
import type { DeskKit, ResearchActionOptions, SearchOutcome, SearchProgress } from './kit';
import type { DeskStore } from './slices';

export type JobSearch = (cfg: StrategyConfig, win: WindowedBars, progress: SearchProgress) => Promise<SearchOutcome>;

export interface ResearchJobOptions extends Omit<ResearchActionOptions, 'search'> {
  /** The store action's name, kept in the job record. */
  kind: string;
  search: JobSearch;
}

export type StartResearchJob = (opts: ResearchJobOptions) => void;

export function researchJobs(kit: DeskKit, api: StoreApi<DeskStore>): StartResearchJob {
  const { research } = kit;
  const { setState: set, getState: get } = api;

  return (opts) => {
    const { kind, search } = opts;
    // What a stop restores: the store as it was before the action (its snapshot and configuration included).
    const { cfg, cfgPast, cfgFuture, error, tuneSummary } = get();
    let cancel = () => {};
    kit.researchAction({
      ...opts,
      search: async (startCfg, win, isCurrent) => {
        try {
          return await search(startCfg, win, (done, total) => {
            // A newer run or search took over: stop this one now rather than at its end.
            if (!isCurrent()) research.cancel?.();
            else if (get().job?.cancel === cancel) set({ job: { kind, done, total, cancel } });
          });
        } finally {
          if (get().job?.cancel === cancel) set({ job: null });
        }
      },
    });
    // The run frame took its token synchronously; the job exists from the first paint on.
    const token = kit.counters.run;
    cancel = () => {
      if (!kit.isCurrentToken(token)) return;
      kit.takeRunToken(); // the frame is stale from here on and publishes nothing
      research.cancel?.();
      // An action that published its starting configuration takes it back too.
      set({ ...(opts.cfg ? { cfg } : {}), cfgPast, cfgFuture, error, tuneSummary, running: false, status: null, job: null });
    };
    if (!kit.isCurrentToken(token) || !get().running) return;
    set({ job: { kind, done: 0, total: 0, cancel } });
    // The job ends with its run: a newer run or a failure before the search leaves no stale job.
    const unsubscribe = api.subscribe((state) => {
      if (state.job?.cancel !== cancel) unsubscribe();
      else if (!kit.isCurrentToken(token) || !state.running) {
        unsubscribe();
        set({ job: null });
      }
    });
  };
}
