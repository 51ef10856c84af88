// The lookahead check of the shown result: after each run the configuration is re-run on bars cut
// after trade entries (in a worker of its own); the result overview shows the verdict.
import type { LookaheadReport } from '../../../engine/research';
import { SearchCancelled } from '../../../engine/research';
import { errorMessage } from '../../../engine/host';
import type { DeskSlice } from '../kit';
import { afterEachResult } from './afterRun';

export type LookaheadCheck =
  | { state: 'running' }
  | { state: 'done'; report: LookaheadReport }
  | { state: 'failed'; message: string };

export interface LookaheadSlice {
  lookahead: LookaheadCheck | null;
}

export const NO_TRADES_REPORT: LookaheadReport = { cuts: 0, checked: 0, clean: true, firstDifference: null };

export const lookaheadSlice: DeskSlice<LookaheadSlice> = (kit) => (set, _get, api) => {
  afterEachResult(api, (result, state, isShown) => {
    const check = kit.research.lookahead;
    if (!result || !check) return set({ lookahead: null });
    if (result.trades.length === 0) return set({ lookahead: { state: 'done', report: NO_TRADES_REPORT } });
    set({ lookahead: { state: 'running' } });
    performance.mark('lodrin-lookahead-started');
    check(state.cfg, state.bars, state.sampleStart).then(
      (report) => {
        performance.mark('lodrin-lookahead-done');
        if (isShown()) set({ lookahead: { state: 'done', report } });
      },
      (e) => {
        if (e instanceof SearchCancelled || !isShown()) return;
        set({ lookahead: { state: 'failed', message: errorMessage(e) || 'Lookahead-Prüfung fehlgeschlagen' } });
      },
    );
  });
  return { lookahead: null };
};
