// Texts and tones of the result overview: key figures, position size, walk-forward and Monte Carlo.
import type { WalkForwardFold } from '../../../engine/research';
import type { BacktestResult, MonteCarloResult, StrategyConfig } from '../../../engine/types';
import { formatDate, formatPct, formatUsdc } from '../../controls/format';

export type Tone = 'gain' | 'loss' | 'muted' | null;

export interface KeyFigure {
  label: string;
  value: string;
  tone: Tone;
  /** Tooltip of the card. */
  title?: string;
  /** Small caveat under the value. */
  note?: string;
}

const THIRTY_DAYS = 30 * 86_400;
const SMALL_SAMPLE = 30;

/** Amount with 2 decimals below 1,000 USDC, else none (the rule of "Endkapital"). */
export function usdcAuto(value: number): string {
  return formatUsdc(value, Math.abs(value) < 1000 ? 2 : 0);
}

/** A ratio with a decimal point; "–" where the engine had no finite value. */
export function fixedOrDash(value: number | null | undefined, decimals: number): string {
  return typeof value === 'number' && Number.isFinite(value) ? value.toFixed(decimals) : '–';
}

const signTone = (v: number): Tone => (v >= 0 ? 'gain' : 'loss');

/** Seconds between the first and the last point of the result's equity curve. */
function curveSpan(r: BacktestResult): number {
  const eq = r.equity ?? [];
  return eq.length > 1 ? eq[eq.length - 1].t - eq[0].t : 0;
}

export function keyFigures(r: BacktestResult): KeyFigure[] {
  // A growth rate annualised from under a month is noise, and a handful of trades no evidence.
  const cagr: KeyFigure =
    curveSpan(r) < THIRTY_DAYS
      ? { label: 'CAGR', value: '–', tone: null, title: 'Zeitraum unter 30 Tagen' }
      : { label: 'CAGR', value: formatPct(r.cagr), tone: signTone(r.cagr) };
  const smallSample = r.nTrades < SMALL_SAMPLE ? { note: 'kleine Stichprobe', title: 'kleine Stichprobe' } : {};
  return [
    { label: 'Endkapital', value: usdcAuto(r.final), tone: null },
    { label: 'Total Return', value: formatPct(r.totalReturn), tone: signTone(r.totalReturn) },
    cagr,
    { label: 'Max Drawdown', value: formatPct(r.maxDd), tone: 'loss' },
    { label: 'Sharpe', value: fixedOrDash(r.sharpe, 2), tone: null },
    { label: 'Profit Factor', value: fixedOrDash(r.profitFactor, 2), tone: null },
    { label: 'Trades / WR', value: `${r.nTrades} · ${(r.winRate * 100).toFixed(1)}%`, tone: null, ...smallSample },
    { label: 'Wins / Loss', value: `${r.nWins} / ${r.nLosses}`, tone: r.nWins >= r.nLosses ? 'gain' : 'loss' },
    { label: 'Long / Short', value: `${usdcAuto(r.longPnl)} / ${usdcAuto(r.shortPnl)}`, tone: null },
  ];
}

const upTo2 = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 2 });
const upTo4 = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 4 });
const exactly2 = new Intl.NumberFormat('de-DE', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

type SizeFields = Pick<StrategyConfig, 'sizeByLeverage' | 'capital' | 'leverage' | 'tpPct'>;

/** The fixed isolated position of leverage sizing or small accounts; null when the line is not shown. */
export function positionLine(cfg: SizeFields): string | null {
  if (!(cfg.sizeByLeverage || cfg.capital <= 100)) return null;
  const notional = cfg.capital * cfg.leverage;
  let line = `Isolated ${upTo2.format(cfg.capital)} USDC × ${cfg.leverage}× = ${upTo2.format(notional)} USDC Notional je Trade`;
  if (cfg.tpPct > 0) {
    const gain = (cfg.capital * cfg.leverage * cfg.tpPct) / 100;
    line += ` · TP ${upTo4.format(cfg.tpPct)}% ≈ ${exactly2.format(gain)} USDC vor Fees`;
  }
  return `${line}. Size compoundet nicht mit dem Konto.`;
}

/** "Konto aufgebraucht" line of a run whose account could no longer carry a position; null otherwise. */
export function exhaustedText(r: Pick<BacktestResult, 'exhaustedAt'>): string | null {
  if (typeof r.exhaustedAt !== 'number') return null;
  return `Konto aufgebraucht: ab ${formatDate(r.exhaustedAt)} deckt das Konto die Margin der nächsten Position nicht mehr — danach keine Trades.`;
}

/**
 * Where the built-in data ends, shown under the first-run text so an offline start still says what
 * a run would cover: "Eingebaute Daten bis 17.05.2026 (4h) · 19.02.2026 (5m) — Backtest starten".
 */
export function builtinDataLine(rules: { dataEnd(timeframe: string): number }): string {
  const end4h = rules.dataEnd('4h'), end5m = rules.dataEnd('5m');
  const parts = [`${formatDate(end4h)} (4h)`];
  if (end5m > 0) parts.push(`${formatDate(end5m)} (5m)`);
  return `Eingebaute Daten bis ${parts.join(' · ')} — Backtest starten`;
}

export function runningText(status: string | null, timeframe: string): string {
  if (status) return status;
  return timeframe === '1m' || timeframe === '5m' || timeframe === '15m'
    ? 'Backtest läuft (Intraday, einen Moment) …'
    : 'Backtest läuft …';
}

export type { WalkForwardFold };

export interface WalkForwardView {
  folds: WalkForwardFold[];
  oosWins: number;
  oosLosses: number;
  oosWr: number;
  oosPf: number;
  efficiency: number;
  foldsPass: number;
  verdict: string;
}

export function wfVerdict(verdict: string): { label: string; tone: Tone | 'fg' } {
  if (verdict === 'robust') return { label: 'robust', tone: 'gain' };
  if (verdict === 'maessig') return { label: 'mäßig robust', tone: 'muted' };
  return { label: 'schwach / überangepasst', tone: verdict === 'schwach' ? 'loss' : 'fg' };
}

export function mcVerdict(verdict: string): { label: string; tone: Tone | 'fg' } {
  if (verdict === 'robust') return { label: 'robust', tone: 'gain' };
  if (verdict === 'maessig') return { label: 'mäßig robust', tone: 'muted' };
  return { label: 'anfällig', tone: verdict === 'schwach' ? 'loss' : 'fg' };
}

export function wfHeadline(wf: WalkForwardView): string {
  return ` · ${wf.foldsPass}/${wf.folds.length} Fenster · Effizienz ${(wf.efficiency * 100).toFixed(0)} %`;
}

export function wfFootline(wf: WalkForwardView): string {
  return `OOS-WR ${(wf.oosWr * 100).toFixed(1)} % · PF ${fixedOrDash(wf.oosPf, 2)} · ${wf.oosWins} W / ${wf.oosLosses} L in ungesehenen Fenstern. Trainingsstrecken zählen nicht.`;
}

export interface FoldRow {
  i: number;
  test: string;
  isWr: string;
  oosWr: string;
  oosWrTone: Tone;
  oosPf: string;
  oosPnl: string;
  oosPnlTone: Tone;
  oosN: number;
  pass: boolean;
}

export function foldRow(f: WalkForwardFold): FoldRow {
  return {
    i: f.i,
    test: `${formatDate(f.testFrom)} – ${formatDate(f.testTo)}`,
    isWr: `${(f.isWr * 100).toFixed(0)}%`,
    oosWr: `${(f.oosWr * 100).toFixed(0)}%`,
    oosWrTone: f.oosWr >= f.isWr - 0.08 ? 'gain' : 'loss',
    oosPf: fixedOrDash(f.oosPf, 2),
    oosPnl: formatUsdc(f.oosPnl, Math.abs(f.oosPnl) < 100 ? 2 : 0),
    oosPnlTone: signTone(f.oosPnl),
    oosN: f.oosN,
    pass: f.pass,
  };
}

const grouped = new Intl.NumberFormat('de-DE');

export function mcHeadline(mc: MonteCarloResult): string {
  return ` · ${grouped.format(mc.nPaths)} Pfade`;
}

export function mcFigures(mc: MonteCarloResult, capital: number): KeyFigure[] {
  return [
    { label: 'P(Gewinn)', value: `${(mc.pProfit * 100).toFixed(0)}%`, tone: mc.pProfit >= 0.55 ? 'gain' : 'loss' },
    { label: 'P(Ruin)', value: `${(mc.pRuin * 100).toFixed(1)}%`, tone: mc.pRuin <= 0.08 ? 'gain' : 'loss' },
    { label: 'Median Ende', value: usdcAuto(mc.medianFinal), tone: mc.medianFinal >= capital ? 'gain' : 'loss' },
    { label: '5 % Band', value: usdcAuto(mc.p5Final), tone: mc.p5Final >= 0.85 * capital ? 'gain' : 'loss' },
  ];
}

export function histTitle(bin: { mid: number; share: number }): string {
  return `${formatUsdc(bin.mid, 2)} · ${(bin.share * 100).toFixed(0)} %`;
}
