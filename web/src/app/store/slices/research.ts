// The one research job that may run at a time: what it is, how far it got, and how to stop it.
// The search runtime fills it in; screens read it for the progress line and the stop button.
import type { DeskSlice } from '../kit';

export interface ResearchJob {
  /** The action that started the job (its store name, e.g. "improve"). */
  kind: string;
  /** Backtests done so far and in all. */
  done: number;
  total: number;
  /** Asks the search to stop between candidates; it then publishes nothing. */
  cancel: () => void;
}

export interface ResearchSlice {
  job: ResearchJob | null;
  /** Stops the job in progress, if any. */
  cancelJob(): void;
}

export const researchSlice: DeskSlice<ResearchSlice> = () => (set, get) => ({
  job: null,
  cancelJob() {
    const job = get().job;
    if (!job) return;
    job.cancel();
    set({ job: null });
  },
});
