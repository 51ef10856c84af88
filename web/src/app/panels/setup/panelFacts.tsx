import { createContext, useContext, type ReactNode } from 'react';
import type { StrategyConfig, TuneHint, TuneHintMap } from '../../../engine/types';
import { useDesk } from '../../store';
import { shownHint } from './hintStyle';
import type { ConfigKey } from './setupTables';

// What the panel derives once per configuration through the core and its controls share: the
// configuration as the engine reads it, and the small-account hints shown before the first run.

export interface PanelFacts {
  /** `normalizeConfig` of the current configuration. */
  normalized: StrategyConfig | null;
  /** Hints that follow from the configuration alone (empty once a result exists). */
  smallAccount: TuneHintMap;
}

const Facts = createContext<PanelFacts>({ normalized: null, smallAccount: {} });

export function PanelFactsProvider({ facts, children }: { facts: PanelFacts; children: ReactNode }) {
  return <Facts.Provider value={facts}>{children}</Facts.Provider>;
}

export function usePanelFacts(): PanelFacts {
  return useContext(Facts);
}

/** The shown tuning hint of a key (switches have no fallback). */
export function useTuneHint(key: ConfigKey): TuneHint | null {
  return shownHint(useDesk((s) => s.tuneHints[key]));
}

/** The shown hint of a number field: its tuning hint, or without a result its small-account hint. */
export function useFieldHint(key: ConfigKey): TuneHint | null {
  const tuning = useDesk((s) => s.tuneHints[key]);
  const hasResult = useDesk((s) => s.result !== null);
  const small = useContext(Facts).smallAccount[key];
  return shownHint(tuning ?? (hasResult ? null : small));
}
