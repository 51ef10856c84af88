import type { StrategyConfig } from '../../engine/types';

export const HISTORY_LIMIT = 40;
/** Edits closer together than this form one undo step (typing into a number field). */
export const SNAPSHOT_BURST_MS = 800;

export interface History {
  cfgPast: StrategyConfig[];
  cfgFuture: StrategyConfig[];
}

/**
 * Undo history after an action that changes the configuration: a copy of `cfg` joins `cfgPast`
 * unless this edit belongs to the burst of the previous snapshot or repeats the last entry. The
 * redo list is always discarded. `clock.last` is the time of the last snapshot (ms).
 */
export function takeSnapshot(
  cfg: StrategyConfig,
  history: History,
  clock: { last: number; now: number },
  forced: boolean,
): History {
  if (!forced && clock.now - clock.last < SNAPSHOT_BURST_MS) {
    return { cfgPast: history.cfgPast, cfgFuture: [] };
  }
  clock.last = clock.now;
  const copy = { ...cfg };
  const last = history.cfgPast.at(-1);
  if (last && JSON.stringify(last) === JSON.stringify(copy)) {
    return { cfgPast: history.cfgPast, cfgFuture: [] };
  }
  return { cfgPast: [...history.cfgPast, copy].slice(-HISTORY_LIMIT), cfgFuture: [] };
}
