// Texts of the lookahead badge and of the comparison with the pinned run.
import type { LookaheadReport } from '../../../engine/research';
import type { BacktestResult, Trade } from '../../../engine/types';
import { formatDateTime, formatPct } from '../../controls/format';
import type { LookaheadCheck, PinnedRun } from '../../store';
import type { Tone } from './overviewTexts';

const FIELD_LABELS: Record<string, string> = {
  side: 'Richtung',
  entryTime: 'Einstiegszeit',
  exitTime: 'Ausstiegszeit',
  entry: 'Einstiegskurs',
  exit: 'Ausstiegskurs',
  notional: 'Notional',
  margin: 'Margin',
  pnl: 'PnL',
  rMultiple: 'R',
  barsHeld: 'Haltedauer',
  reason: 'Ausstiegsgrund',
  id: 'Trade-Nummer',
};

const tradeName = (t: Trade) => `${t.side.toUpperCase()} vom ${formatDateTime(t.entryTime)}`;

/** What differed, in words: "fehlt im geschnittenen Lauf", "Ausstiegskurs weicht ab", … */
function differenceText(field: string): string {
  if (field === 'missing') return 'fehlt im geschnittenen Lauf';
  if (field === 'extra') return 'nur im geschnittenen Lauf';
  return `${FIELD_LABELS[field] ?? field} weicht ab`;
}

export interface BadgeView {
  text: string;
  tone: Tone;
  /** Longer explanation (tooltip). */
  title: string;
}

/** The verdict of the lookahead check as the result overview shows it. */
export function lookaheadBadge(check: LookaheadCheck): BadgeView {
  if (check.state === 'running') return { text: 'Lookahead-Prüfung läuft …', tone: 'muted', title: '' };
  if (check.state === 'failed') return { text: `Lookahead-Prüfung: ${check.message}`, tone: 'muted', title: '' };
  return reportBadge(check.report);
}

export function reportBadge(r: LookaheadReport): BadgeView {
  const how = 'Der Lauf wird auf Kopien der Kerzen wiederholt, die nach Trade-Einstiegen enden; jeder bis dahin geschlossene Trade muss gleich bleiben.';
  if (r.cuts === 0) return { text: 'Keine Trades — nichts zu prüfen', tone: 'muted', title: how };
  const cuts = `${r.cuts} ${r.cuts === 1 ? 'Schnitt' : 'Schnitte'}`;
  const d = r.firstDifference;
  if (r.clean || !d) return { text: `Kein Vorgriff gefunden (${cuts})`, tone: 'gain', title: `${how} ${r.checked} Trades geprüft.` };
  const trade = d.full ?? d.cut;
  const which = trade ? `Trade ${tradeName(trade)}` : 'Ein Trade';
  return {
    text: `Vorgriff: ${which} — ${differenceText(d.field)} (Schnitt ${formatDateTime(d.cutTime)} UTC)`,
    tone: 'loss',
    title: `${how} Etwas in dieser Konfiguration liest Kerzen nach der Entscheidung.`,
  };
}

export interface DeltaRow {
  label: string;
  /** Current minus pinned, with sign; "–" where either is not a number. */
  delta: string;
  tone: Tone;
}

type Figures = Pick<BacktestResult, 'totalReturn' | 'maxDd' | 'sharpe' | 'winRate' | 'nTrades'>;

const signed = (v: number, decimals: number) => `${v >= 0 ? '+' : '\u2212'}${Math.abs(v).toFixed(decimals)}`;

/** Key-figure deltas of the shown result against the pinned one (higher is better for all but trades). */
export function pinDeltas(current: Figures, pinned: Figures): DeltaRow[] {
  const row = (label: string, a: number, b: number, text: (d: number) => string, judged = true): DeltaRow => {
    const d = a - b;
    if (!Number.isFinite(d)) return { label, delta: '–', tone: 'muted' };
    const tone: Tone = !judged || Math.abs(d) < 1e-12 ? 'muted' : d > 0 ? 'gain' : 'loss';
    return { label, delta: text(d), tone };
  };
  return [
    row('Total Return', current.totalReturn, pinned.totalReturn, (d) => formatPct(d)),
    row('Max Drawdown', current.maxDd, pinned.maxDd, (d) => formatPct(d)),
    row('Sharpe', current.sharpe, pinned.sharpe, (d) => signed(d, 2)),
    row('Win Rate', current.winRate, pinned.winRate, (d) => formatPct(d)),
    row('Trades', current.nTrades, pinned.nTrades, (d) => signed(d, 0), false),
  ];
}

/** "V1 EMA-Cross · angeheftet 15.12.2026, 14:03 UTC" */
export function pinnedCaption(p: PinnedRun): string {
  return `${p.name || 'Ohne Namen'} · angeheftet ${formatDateTime(p.pinnedAt)} UTC`;
}
