import type { ConfigRules } from '../../engine/rules';
import type { DeskState, SavedStrategy } from './types';

export const STORAGE_KEYS = {
  saved: 'lodrin-saved-strategies',
  slots: 'lodrin-slots-v1',
  hiddenPresets: 'lodrin-hidden-presets',
  setupCollapsed: 'lodrin-setup-collapsed',
} as const;

/** The part of the browser's local storage the desk uses. */
export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem'>;

export const SLOT_COUNT = 3;

function readJson(storage: KeyValueStorage | null, key: string): unknown {
  try {
    const text = storage?.getItem(key);
    return text == null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** One stored { name, cfg } record, completed; null when it cannot be read as a strategy. */
function readEntry(rules: ConfigRules, entry: unknown): SavedStrategy | null {
  if (entry === null || typeof entry !== 'object') return null;
  const { name, cfg } = entry as { name?: unknown; cfg?: unknown };
  try {
    return { name: typeof name === 'string' ? name : String(name ?? ''), cfg: rules.completeConfig(cfg ?? {}) };
  } catch {
    return null;
  }
}

/** Saved strategies, most recent first; an unreadable key gives none, an unreadable entry is left out. */
export function readSaved(storage: KeyValueStorage | null, rules: ConfigRules): SavedStrategy[] {
  const value = readJson(storage, STORAGE_KEYS.saved);
  if (!Array.isArray(value)) return [];
  return value.map((e) => readEntry(rules, e)).filter((e): e is SavedStrategy => e !== null);
}

/**
 * Writes the saved list, followed by every stored entry this version cannot read, as it was
 * stored: such an entry may come from a newer version, and a rewrite must not drop it for good.
 * False when the browser refuses the write.
 */
export function writeSaved(
  storage: KeyValueStorage | null,
  rules: ConfigRules,
  list: SavedStrategy[],
  put: (key: string, value: string) => boolean = (key, value) => write(storage, key, value),
): boolean {
  const stored = readJson(storage, STORAGE_KEYS.saved);
  const kept = Array.isArray(stored) ? stored.filter((e) => readEntry(rules, e) === null) : [];
  return put(STORAGE_KEYS.saved, JSON.stringify([...list, ...kept]));
}

/** The three slots; without a readable slots key, the first three saved strategies. */
export function readSlots(
  storage: KeyValueStorage | null,
  rules: ConfigRules,
  saved: SavedStrategy[],
): (SavedStrategy | null)[] {
  const value = readJson(storage, STORAGE_KEYS.slots);
  if (!Array.isArray(value)) {
    return Array.from({ length: SLOT_COUNT }, (_, i) => saved[i] ?? null);
  }
  return Array.from({ length: SLOT_COUNT }, (_, i) => (value[i] == null ? null : readEntry(rules, value[i])));
}

export function readHiddenPresets(storage: KeyValueStorage | null): string[] {
  const value = readJson(storage, STORAGE_KEYS.hiddenPresets);
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

export function readSetupCollapsed(storage: KeyValueStorage | null): boolean {
  try {
    return storage?.getItem(STORAGE_KEYS.setupCollapsed) === '1';
  } catch {
    return false;
  }
}

/** What the user kept (saved strategies, slots, hidden presets, collapse); never fails. */
export function readKept(
  storage: KeyValueStorage | null,
  rules: ConfigRules,
): Partial<Pick<DeskState, 'saved' | 'slots' | 'hiddenPresets' | 'setupCollapsed'>> {
  try {
    const saved = readSaved(storage, rules);
    return {
      saved,
      slots: readSlots(storage, rules, saved),
      hiddenPresets: readHiddenPresets(storage),
      setupCollapsed: readSetupCollapsed(storage),
    };
  } catch {
    return {};
  }
}

/** Writes a value; false when the browser refuses (storage full or disabled). */
export function write(storage: KeyValueStorage | null, key: string, value: string): boolean {
  if (!storage) return false;
  try {
    storage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** What the desk says when the browser refuses to keep something the user saved. */
export const SAVE_FAILED = 'Speichern fehlgeschlagen — Browser-Speicher voll';

/**
 * `write` that tells the user about a refusal once: `onRefused` runs on the first refused write,
 * not again for every further one, until a write succeeds.
 */
export function noticingWriter(
  storage: KeyValueStorage | null,
  onRefused: () => void,
): (key: string, value: string) => boolean {
  let told = false;
  return (key, value) => {
    const ok = write(storage, key, value);
    if (ok) told = false;
    else if (!told) {
      told = true;
      onRefused();
    }
    return ok;
  };
}

/** The browser's local storage, or null where it cannot even be reached. */
export function browserStorage(): KeyValueStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}
