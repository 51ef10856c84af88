import { createContext, useContext, type ReactNode } from 'react';
import type { TuneHint, TuneHintMap } from '../../../engine/types';
import { useDesk } from '../../store';
import { shownHint } from './hintStyle';
import type { ConfigKey } from './setupTables';

// Hints for the panel's controls: the tuning hints of the last run, and before the first run the
// small-account hints that follow from the configuration alone (number fields only).

const SmallAccountHints = createContext<TuneHintMap>({});

export function SmallAccountHintsProvider({ hints, children }: { hints: TuneHintMap; children: ReactNode }) {
  return <SmallAccountHints.Provider value={hints}>{children}</SmallAccountHints.Provider>;
}

/** The shown tuning hint of a key (switches have no fallback). */
export function useTuneHint(key: ConfigKey): TuneHint | null {
  return shownHint(useDesk((s) => s.tuneHints[key]));
}

/** The shown hint of a number field: its tuning hint, or without a result its small-account hint. */
export function useFieldHint(key: ConfigKey): TuneHint | null {
  const tuning = useDesk((s) => s.tuneHints[key]);
  const hasResult = useDesk((s) => s.result !== null);
  const small = useContext(SmallAccountHints)[key];
  return shownHint(tuning ?? (hasResult ? null : small));
}
