// The tuning actions of the result tab and the research tools: Auto-Tune ("Strategie verbessern")
// and the walk-forward check. Both run a search of the core in the run frame as a research job:
// progress in backtests, a stop button, and nothing published once stopped or superseded.
import type { DeskSlice } from '../kit';
import { researchJobs } from '../researchJob';
import type { DeskActions } from '../types';

export type TuningSlice = Pick<DeskActions, 'improve' | 'runWalkForward'>;

export const tuningSlice: DeskSlice<TuningSlice> = (kit) => (_set, _get, api) => {
  const { research } = kit;
  const startJob = researchJobs(kit, api);

  return {
    improve: () => {
      const find = research.autoTune;
      if (find)
        startJob({
          kind: 'improve',
          status: 'Auto-Tune sucht bessere Parameter …',
          fallback: 'Auto-Tune fehlgeschlagen',
          keepSelected: true,
          search: find,
        });
    },
    runWalkForward: () => {
      const find = research.walkForwardCheck;
      if (find)
        startJob({
          kind: 'runWalkForward',
          status: 'Walk-Forward: rollierende Testfenster …',
          fallback: 'Walk-Forward fehlgeschlagen',
          search: find,
        });
    },
  };
};
