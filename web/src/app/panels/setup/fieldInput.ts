import { formatInputNumber, parseDecimal } from '../../controls/format';
import type { Bounds } from './setupTables';

// The pure part of a number field: what it shows for a stored value, what a typed text stores,
// and whether a value lies outside the range the field declares as usual.

/** The value a field shows: the stored number (0 when not a number), negated for a negative display. */
export function shownValue(stored: unknown, negative = false): number {
  const v = typeof stored === 'number' && Number.isFinite(stored) ? stored : 0;
  return negative && v !== 0 ? -Math.abs(v) : v;
}

export interface TypedText {
  /** The text the field keeps showing. */
  text: string;
  /** The number to store, or null to store nothing. */
  store: number | null;
}

/**
 * Reads a typed text: the first blank is dropped; a blank text stores 0; a text that is not a
 * finite number stores nothing and stays as typed; a negative display stores the absolute value.
 */
export function readTyped(raw: string, negative = false): TypedText {
  const text = raw.replace(/\s/, '');
  if (text.trim() === '') return { text, store: 0 };
  const n = parseDecimal(text);
  if (n === null) return { text, store: null };
  return { text, store: negative ? Math.abs(n) : n };
}

/** The text a field shows while it does not hold the focus. */
export function fieldText(stored: unknown, negative = false): string {
  return formatInputNumber(shownValue(stored, negative));
}

const de = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 6, useGrouping: false });

/** "Üblich: 2 bis 20" (or "ab 2", "bis 20") when the value lies outside the declared bounds, else null. */
export function boundsNote(value: number, bounds: Bounds): string | null {
  const { min, max } = bounds;
  const below = min !== undefined && value < min;
  const above = max !== undefined && value > max;
  if (!below && !above) return null;
  if (min !== undefined && max !== undefined) return `Üblich: ${de.format(min)} bis ${de.format(max)}`;
  if (min !== undefined) return `Üblich: ab ${de.format(min)}`;
  return `Üblich: bis ${de.format(max!)}`;
}

/**
 * "Leer: rechnet mit 1" for an empty field (stored 0 or not a number) whose value the
 * engine replaces by a default when it reads the configuration; null otherwise.
 */
export function effectiveNote(stored: unknown, effective: unknown, negative = false): string | null {
  if (shownValue(stored) !== 0) return null;
  if (typeof effective !== 'number' || !Number.isFinite(effective) || effective === 0) return null;
  return `Leer: rechnet mit ${formatInputNumber(shownValue(effective, negative))}`;
}
