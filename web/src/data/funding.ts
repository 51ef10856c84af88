import type { Bar } from '../engine/types';

/** A funding payment: its time in Unix seconds and the rate as a fraction. */
export interface FundingEvent {
  t: number;
  rate: number;
}

const MIN_SPACING = 60;
const SPACING_OF_ONE_BAR = 14_400;
const MIN_TOLERANCE = 28_800;

/**
 * Sets `f` of the bar nearest to each funding event (the earlier bar on a tie), when that bar lies
 * within the tolerance of the event: the bar spacing, at least 8 hours. Changes `bars` in place; a
 * later event that picks the same bar overwrites it.
 */
export function attachFunding(bars: Bar[], events: readonly FundingEvent[]): void {
  if (bars.length === 0 || events.length === 0) return;
  const spacing = Math.max(MIN_SPACING, bars.length > 1 ? bars[1].t - bars[0].t : SPACING_OF_ONE_BAR);
  const tolerance = Math.max(spacing, MIN_TOLERANCE);
  for (const event of events) {
    let idx = lastNotAfter(bars, event.t);
    if (idx + 1 < bars.length && Math.abs(bars[idx + 1].t - event.t) < Math.abs(bars[idx].t - event.t)) idx += 1;
    if (Math.abs(bars[idx].t - event.t) <= tolerance) bars[idx].f = event.rate;
  }
}

/** Index of the last bar opening at or before `t`; 0 when every bar opens after it. */
function lastNotAfter(bars: readonly Bar[], t: number): number {
  let lo = 0;
  let hi = bars.length - 1;
  let found = 0;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (bars[mid].t <= t) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}
