// The pinned run ("Lauf anheften"): one earlier result kept for comparison — its configuration, a
// thinned equity curve and its key figures — in local storage, so it survives reloads.
import type { EquityPoint, StrategyConfig } from '../../../engine/types';
import type { DeskSlice } from '../kit';
import { write } from '../persistence';

export const PIN_KEY = 'lodrin-pinned-run';
/** Stored format; a record of another version is dropped on reading. */
export const PIN_VERSION = 1;
const CURVE_POINTS = 800;

export interface PinnedFigures {
  totalReturn: number;
  maxDd: number;
  sharpe: number;
  winRate: number;
  nTrades: number;
}

export interface PinnedRun {
  v: typeof PIN_VERSION;
  name: string;
  /** Unix seconds. */
  pinnedAt: number;
  cfg: StrategyConfig;
  curve: EquityPoint[];
  figures: PinnedFigures;
}

export interface PinSlice {
  pinned: PinnedRun | null;
  /** Pins the shown result (replacing any pinned one). */
  pinRun(): void;
  unpinRun(): void;
}

const FIGURES: (keyof PinnedFigures)[] = ['totalReturn', 'maxDd', 'sharpe', 'winRate', 'nTrades'];
const isNumber = (v: unknown): v is number => typeof v === 'number';

/** At most `max` points of the curve, first and last kept. */
export function thinCurve(curve: readonly EquityPoint[], max = CURVE_POINTS): EquityPoint[] {
  if (curve.length <= max) return curve.map(({ t, v }) => ({ t, v }));
  const step = (curve.length - 1) / (max - 1);
  return Array.from({ length: max }, (_, i) => {
    const { t, v } = curve[Math.round(i * step)];
    return { t, v };
  });
}

/** The stored pinned run, or null when there is none or it cannot be read (another version, damage). */
export function readPinned(text: string | null, completeConfig: (raw: unknown) => StrategyConfig): PinnedRun | null {
  if (text == null) return null;
  try {
    const raw = JSON.parse(text) as Partial<Record<keyof PinnedRun, unknown>>;
    if (raw === null || typeof raw !== 'object' || raw.v !== PIN_VERSION) return null;
    const curve = raw.curve;
    if (!Array.isArray(curve) || !curve.every((p) => p && isNumber(p.t) && isNumber(p.v))) return null;
    const figures = raw.figures as Record<string, unknown> | null;
    if (!figures || typeof figures !== 'object' || !FIGURES.every((k) => isNumber(figures[k]) || figures[k] === null))
      return null;
    return {
      v: PIN_VERSION,
      name: typeof raw.name === 'string' ? raw.name : '',
      pinnedAt: isNumber(raw.pinnedAt) ? raw.pinnedAt : 0,
      cfg: completeConfig(raw.cfg ?? {}),
      curve: curve as EquityPoint[],
      // Non-finite figures were stored as null.
      figures: Object.fromEntries(FIGURES.map((k) => [k, figures[k] ?? NaN])) as unknown as PinnedFigures,
    };
  } catch {
    return null;
  }
}

export const pinSlice: DeskSlice<PinSlice> = (kit) => (set, get) => {
  let stored: string | null = null;
  try {
    stored = kit.storage?.getItem(PIN_KEY) ?? null;
  } catch {
    stored = null;
  }
  return {
    pinned: readPinned(stored, (raw) => kit.rules.completeConfig(raw)),

    pinRun() {
      const { result, cfg } = get();
      if (!result) return;
      const pinned: PinnedRun = {
        v: PIN_VERSION,
        name: cfg.name,
        pinnedAt: Math.floor(kit.now() / 1000),
        cfg,
        curve: thinCurve(result.equity),
        figures: Object.fromEntries(FIGURES.map((k) => [k, result[k]])) as unknown as PinnedFigures,
      };
      write(kit.storage, PIN_KEY, JSON.stringify(pinned));
      set({ pinned });
    },

    unpinRun() {
      write(kit.storage, PIN_KEY, '');
      set({ pinned: null });
    },
  };
};
