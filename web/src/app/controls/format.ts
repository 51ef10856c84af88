// German number, money, percent and time texts shared by every screen. All times are UTC.

const MINUS = '\u2212';
const SECONDS_PER_YEAR = 31_557_600; // 365.25 days

const groupedFormats = new Map<number, Intl.NumberFormat>();
function grouped(decimals: number): Intl.NumberFormat {
  let f = groupedFormats.get(decimals);
  if (!f) {
    f = new Intl.NumberFormat('de-DE', {
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
      useGrouping: true,
    });
    groupedFormats.set(decimals, f);
  }
  return f;
}

/** Amount in USDC: U+2212 for negatives, German grouping, exactly `decimals` decimals. */
export function formatUsdc(value: number, decimals = 0): string {
  const sign = value < 0 ? MINUS : '';
  return `${sign}${grouped(decimals).format(Math.abs(value))} USDC`;
}

/** Fraction as percent with sign and a decimal point: 0.1234 → "+12.3%". */
export function formatPct(fraction: number, decimals = 1): string {
  const sign = fraction >= 0 ? '+' : MINUS;
  return `${sign}${(Math.abs(fraction) * 100).toFixed(decimals)}%`;
}

function two(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** "05.01.2024, 13:45" for Unix seconds, in UTC. */
export function formatDateTime(seconds: number): string {
  const d = new Date(seconds * 1000);
  const date = `${two(d.getUTCDate())}.${two(d.getUTCMonth() + 1)}.${String(d.getUTCFullYear()).padStart(4, '0')}`;
  return `${date}, ${two(d.getUTCHours())}:${two(d.getUTCMinutes())}`;
}

/** "<from> → <to> UTC · 1.5 J", or "–" unless both times are set. */
export function formatSpan(from: number, to: number): string {
  if (!(from > 0 && to > 0)) return '–';
  const years = (to - from) / SECONDS_PER_YEAR;
  return `${formatDateTime(from)} → ${formatDateTime(to)} UTC · ${years.toFixed(1)} J`;
}

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

/** Number typed by a user: blanks ignored, the first comma is the decimal separator; null when no number. */
export function parseDecimal(text: string): number | null {
  const s = text.trim().replace(/\s+/g, '').replace(',', '.');
  if (s === '' || s === '-' || s === '.' || s === '-.') return null;
  if (!DECIMAL.test(s)) return null;
  const n = Number(s);
  return Number.isFinite(n) ? n : null;
}

/** Value for a number input: empty for 0 or non-finite, else the shortest text with a decimal comma. */
export function formatInputNumber(value: number): string {
  if (value === 0 || !Number.isFinite(value)) return '';
  return String(value).replace('.', ',');
}
