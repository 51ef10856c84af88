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

/** "05.01.2024" (TT.MM.JJJJ) for Unix seconds, in UTC whatever the system's language. */
export function formatDate(seconds: number): string {
  const d = new Date(seconds * 1000);
  return `${two(d.getUTCDate())}.${two(d.getUTCMonth() + 1)}.${String(d.getUTCFullYear()).padStart(4, '0')}`;
}

/** A stored day "2025-10-11" as "11.10.2025"; a text of another form as it is. */
export function germanDay(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  return m ? `${m[3]}.${m[2]}.${m[1]}` : iso;
}

/**
 * A typed day "11.10.2025" (day and month with one or two digits, blanks ignored) as the stored
 * "2025-10-11"; null for any other text or a day the calendar does not have.
 */
export function parseGermanDay(text: string): string | null {
  const m = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(text.replace(/\s+/g, ''));
  if (!m) return null;
  const [day, month, year] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const d = new Date(Date.UTC(year, month - 1, day));
  if (d.getUTCFullYear() !== year || d.getUTCMonth() !== month - 1 || d.getUTCDate() !== day) return null;
  return `${String(year).padStart(4, '0')}-${two(month)}-${two(day)}`;
}

/** "05.01.2024, 13:45" for Unix seconds, in UTC. */
export function formatDateTime(seconds: number): string {
  const d = new Date(seconds * 1000);
  return `${formatDate(seconds)}, ${two(d.getUTCHours())}:${two(d.getUTCMinutes())}`;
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

/** The shortest text that reads back as exactly this number, never in exponent form. */
export function plainDecimal(value: number): string {
  const text = String(value);
  const m = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!m) return text;
  const [, sign, lead, rest = '', exp] = m;
  const digits = lead + rest;
  const point = 1 + Number(exp); // position of the decimal point within `digits`
  if (point <= 0) return `${sign}0.${'0'.repeat(-point)}${digits}`;
  if (point >= digits.length) return `${sign}${digits}${'0'.repeat(point - digits.length)}`;
  return `${sign}${digits.slice(0, point)}.${digits.slice(point)}`;
}

/**
 * Value for a number input: empty for 0 or non-finite, else the shortest decimal text with a
 * decimal comma (never in exponent form, so 0.0000001 does not turn into "1e-7" in the field).
 */
export function formatInputNumber(value: number): string {
  if (value === 0 || !Number.isFinite(value)) return '';
  return plainDecimal(value).replace('.', ',');
}
