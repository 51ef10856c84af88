// Which configuration the shown result belongs to. Editing never reruns, so after a change the
// column still shows the old figures: they must say what they were computed for.
import { formatDate } from '../controls/format';
import type { BacktestResult, StrategyConfig } from '../../engine/types';
import { coreRules, useDesk, type DeskStoreApi } from '../store';

// A run publishes its result together with its configuration, so the configuration standing when
// a new result appears is the one it was computed with; later edits leave it behind.
const computedWith = new WeakMap<BacktestResult, StrategyConfig>();

/** Starts following the store's results; returns the unsubscribe function. */
export function followResults(store: DeskStoreApi): () => void {
  return store.subscribe((s, prev) => {
    if (s.result && s.result !== prev.result) computedWith.set(s.result, s.cfg);
  });
}

/** The configuration the result was computed with, when known. */
export function resultConfig(result: BacktestResult | null): StrategyConfig | undefined {
  return result ? computedWith.get(result) : undefined;
}

/** Equal field by field (key order aside), as configurations are plain values. */
export function sameConfig(a: StrategyConfig, b: StrategyConfig): boolean {
  const ka = Object.keys(a) as (keyof StrategyConfig)[];
  if (ka.length !== Object.keys(b).length) return false;
  return ka.every((k) => Object.is(a[k], b[k]) || JSON.stringify(a[k]) === JSON.stringify(b[k]));
}

type WindowFields = Pick<StrategyConfig, 'sampleWindow' | 'sampleFrom' | 'sampleTo'>;

/** "Gesamt", "1 Monat", or for an own window "01.10.2025 – 11.10.2025". */
export function windowText(cfg: WindowFields, windowLabel: (id: string) => string): string {
  if (cfg.sampleWindow === 'custom') return `${dayText(cfg.sampleFrom)} – ${dayText(cfg.sampleTo)}`;
  return windowLabel(cfg.sampleWindow || 'all');
}

/** "2025-10-11" → "11.10.2025"; another text as it is. */
function dayText(iso: string): string {
  const ms = Date.parse(`${iso}T00:00:00Z`);
  return /^\d{4}-\d{2}-\d{2}$/.test(iso) && Number.isFinite(ms) ? formatDate(ms / 1000) : iso;
}

/**
 * "Ergebnis gilt für 1H · Gesamt — Einstellungen geändert" while the configuration differs from the
 * one the result was computed with; null while they agree or nothing is known.
 */
export function staleText(
  computed: StrategyConfig | undefined,
  current: StrategyConfig,
  labels: { timeframe: (id: string) => string; window: (id: string) => string },
): string | null {
  if (!computed || sameConfig(computed, current)) return null;
  return `Ergebnis gilt für ${labels.timeframe(computed.timeframe)} · ${windowText(computed, labels.window)} — Einstellungen geändert`;
}

/** The stale-result line for the screens (see staleText). */
export function useStaleText(): string | null {
  const result = useDesk((s) => s.result);
  const cfg = useDesk((s) => s.cfg);
  const tables = coreRules().tables();
  return staleText(resultConfig(result), cfg, {
    timeframe: (id) => tables.timeframes.find((t) => t.id === id)?.label ?? id,
    window: (id) => tables.sampleWindows.find((w) => w.id === id)?.label ?? id,
  });
}
