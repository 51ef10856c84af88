import type { StrategyConfig, TuneHint, TuneHintMap } from '../../../engine/types';
import type { ListEntry } from './setupTables';

// How a tuning hint looks on a field or switch: a frame and background in the hint's colour
// whose strength follows the impact, and a line under the control. Low-impact hints stay unseen.

/** The hint unless it is missing or of low impact. */
export function shownHint(hint: TuneHint | null | undefined): TuneHint | null {
  return hint && hint.impact !== 'low' ? hint : null;
}

const FRAME = {
  gain: {
    high: 'border-2 border-gain/70 bg-gain/20',
    mid: 'border border-gain/45 bg-gain/12',
    other: 'border border-gain/30 bg-gain/8',
  },
  loss: {
    high: 'border-2 border-loss/70 bg-loss/20',
    mid: 'border border-loss/45 bg-loss/12',
    other: 'border border-loss/30 bg-loss/8',
  },
} as const;

export function hintTone(hint: TuneHint): 'gain' | 'loss' {
  return hint.dir === 'up' || hint.dir === 'on' ? 'gain' : 'loss';
}

/** Frame and background classes of a shown hint. */
export function hintFrameClass(hint: TuneHint): string {
  const tone = FRAME[hintTone(hint)];
  return hint.impact === 'high' ? tone.high : hint.impact === 'mid' ? tone.mid : tone.other;
}

const PREFIX: Record<string, string> = { up: '↑ ', down: '↓ ', on: 'an · ', off: 'aus · ' };

/** The line under the control: the direction's prefix and the note. */
export function hintLine(hint: TuneHint): string {
  return `${PREFIX[hint.dir] ?? ''}${hint.note}`;
}

/** Whether the colour legend is needed: some hint of any key matters. */
export function legendShown(hints: TuneHintMap): boolean {
  return Object.values(hints).some((h) => h !== undefined && shownHint(h) !== null);
}

/** Entries that are off but whose hint says switching them on would help, in list order. */
export function suggestions(entries: readonly ListEntry[], hints: TuneHintMap, cfg: StrategyConfig): (ListEntry & { note: string })[] {
  return entries.flatMap((e) => {
    const hint = shownHint(hints[e.key]);
    return hint && hint.dir === 'on' && cfg[e.key] !== true ? [{ ...e, note: hint.note }] : [];
  });
}
