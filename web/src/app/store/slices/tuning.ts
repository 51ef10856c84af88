// The tuning actions of the result tab and the research tools: Auto-Tune ("Strategie verbessern")
// and the walk-forward check. Both run a search of the core in the run frame as a research job:
// progress in backtests, a stop button, and nothing published once stopped or superseded.
import type { DeskSlice } from '../kit';
import type { DeskActions } from '../types';

export type TuningSlice = Pick<DeskActions, 'improve' | 'runWalkForward'>;

type Search = 'autoTune' | 'walkForwardCheck';

export const tuningSlice: DeskSlice<TuningSlice> = (kit) => (set, get, api) => {
  const { research } = kit;

  const searchAction = (kind: keyof TuningSlice, search: Search, status: string, fallback: string) => {
    const find = research[search];
    if (!find) return;
    // What a stop restores: the store as it was before the action (its snapshot included).
    const { cfgPast, cfgFuture, error, tuneSummary } = get();
    let cancel = () => {};
    kit.researchAction({
      status,
      fallback,
      keepSelected: kind === 'improve',
      search: async (cfg, win, isCurrent) => {
        try {
          return await find(cfg, win, (done, total) => {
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
      set({ cfgPast, cfgFuture, error, tuneSummary, running: false, status: null, job: null });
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

  return {
    improve: () =>
      searchAction('improve', 'autoTune', 'Auto-Tune sucht bessere Parameter …', 'Auto-Tune fehlgeschlagen'),
    runWalkForward: () =>
      searchAction('runWalkForward', 'walkForwardCheck', 'Walk-Forward: rollierende Testfenster …', 'Walk-Forward fehlgeschlagen'),
  };
};
