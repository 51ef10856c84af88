import { memo } from 'react';
import type { MonteCarloResult, StrategyConfig } from '../../../engine/types';
import { cn } from '../../controls/cn';
import { Card, CardTitle, FigureCard, toneClass } from '../../shell/Card';
import { coreRules, useDesk } from '../../store';
import { DrawdownChart } from '../charts/DrawdownChart';
import { EquityChart } from '../charts/EquityChart';
import { FanChart } from '../charts/FanChart';
import { LookaheadBadge, PinnedColumn, PriceChartCard } from './ResultExtras';
import {
  builtinDataLine,
  exhaustedText,
  foldRow,
  histTitle,
  keyFigures,
  mcFigures,
  mcHeadline,
  positionLine,
  wfFootline,
  wfHeadline,
  verdictView,
  type WalkForwardView,
} from './overviewTexts';

const FOOTNOTE =
  'Fill auf nächstem Open, Stops intrabar. Funding echte Binance-Sätze. Buy & Hold ist 1× Long inkl. Funding.';
const MC_NOTE =
  'Bootstrap (Ziehen mit Zurücklegen) für Endkapital · Shuffle der Reihenfolge für Drawdown/Ruin. Grün 95 % / grau Median / rot 5 %. Isolated-Size, Reihenfolge ändert die Summe nicht, wohl aber den Pfad.';

/** The tab "Ergebnis": key figures, walk-forward and Monte-Carlo reports and the charts. */
export const ResultOverview = memo(function ResultOverview() {
  const result = useDesk((s) => s.result);
  const cfg = useDesk((s) => s.cfg);
  const wf = useDesk((s) => s.wf) as WalkForwardView | null;
  const mc = useDesk((s) => s.mc);
  const pinnedCurve = useDesk((s) => s.pinned?.curve ?? null);

  if (!result) {
    return (
      <Card className="grid gap-1 text-sm text-muted">
        <p>Marktdaten werden geladen …</p>
        <p className="text-xs text-subtle tabular-nums" data-testid="builtin-data">
          {builtinDataLine(coreRules())}
        </p>
      </Card>
    );
  }
  const line = positionLine(cfg, coreRules().fixedMargin(cfg));
  const exhausted = exhaustedText(result);
  return (
    <div className="grid grid-cols-1 gap-4" data-testid="result-overview">
      <LookaheadBadge />
      <div className="flex flex-col gap-3 xl:flex-row">
        <div className="grid min-w-0 flex-1 grid-cols-2 gap-3 sm:grid-cols-4" data-testid="key-figures">
          {keyFigures(result).map((f) => (
            <FigureCard key={f.label} {...f} />
          ))}
        </div>
        <PinnedColumn />
      </div>
      {exhausted && (
        <p className="rounded-md border border-loss/40 bg-loss/10 px-3 py-2 text-sm text-loss" data-testid="account-exhausted">
          {exhausted}
        </p>
      )}
      {line && <p className="text-sm text-muted tabular-nums" data-testid="position-line">{line}</p>}
      {wf && wf.folds?.length > 0 && <WalkForwardCard wf={wf} />}
      {mc && <MonteCarloCard mc={mc} cfg={cfg} />}
      <PriceChartCard />
      <Card>
        <CardTitle className="mb-3">Equity vs Buy &amp; Hold{pinnedCurve && ' · angeheftet gestrichelt'}</CardTitle>
        <EquityChart result={result} pinned={pinnedCurve} />
      </Card>
      <Card>
        <CardTitle className="mb-3">Drawdown</CardTitle>
        <DrawdownChart result={result} />
      </Card>
      <p className="text-xs text-subtle">{FOOTNOTE}</p>
    </div>
  );
});

function WalkForwardCard({ wf }: { wf: WalkForwardView }) {
  const verdict = verdictView(wf);
  const th = 'px-2 py-1.5 text-left text-xs font-normal uppercase tracking-[0.12em] text-subtle';
  const td = 'px-2 py-1.5 whitespace-nowrap tabular-nums';
  return (
    <Card data-testid="walk-forward">
      <div className="mb-3 flex flex-wrap items-baseline justify-between gap-2">
        <CardTitle>Walk-Forward</CardTitle>
        <p className="text-sm">
          <span className={toneClass(verdict.tone)}>{verdict.label}</span>
          <span className="text-muted">{wfHeadline(wf)}</span>
        </p>
      </div>
      <div className="overflow-x-auto">
        <table className="w-full min-w-[520px] border-collapse text-sm">
          <thead>
            <tr className="border-b border-border">
              {['#', 'Test', 'IS WR', 'OOS WR', 'OOS PF', 'OOS PnL', 'Trades'].map((h) => (
                <th key={h} className={th}>
                  {h}
                </th>
              ))}
              <th className={th}>
                <span className="sr-only">Ergebnis</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {wf.folds.map((f) => {
              const row = foldRow(f);
              return (
                <tr key={row.i} className="border-b border-border last:border-b-0">
                  <td className={cn(td, 'text-muted')}>{row.i}</td>
                  <td className={cn(td, 'font-mono text-xs')}>{row.test}</td>
                  <td className={td}>{row.isWr}</td>
                  <td className={cn(td, toneClass(row.oosWrTone))}>{row.oosWr}</td>
                  <td className={td}>{row.oosPf}</td>
                  <td className={cn(td, toneClass(row.oosPnlTone))}>{row.oosPnl}</td>
                  <td className={cn(td, 'text-muted')}>{row.oosN}</td>
                  <td className={cn(td, row.pass ? 'text-gain' : 'text-loss')}>{row.pass ? 'pass' : 'fail'}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <p className="mt-3 text-xs text-subtle tabular-nums">{wfFootline(wf)}</p>
    </Card>
  );
}

function MonteCarloCard({ mc, cfg }: { mc: MonteCarloResult; cfg: StrategyConfig }) {
  const verdict = verdictView(mc);
  return (
    <Card data-testid="monte-carlo">
      <div className="mb-3 flex flex-wrap items-baseline justify-between gap-2">
        <CardTitle>Monte Carlo</CardTitle>
        <p className="text-sm">
          <span className={toneClass(verdict.tone)}>{verdict.label}</span>
          <span className="text-muted">{mcHeadline(mc)}</span>
        </p>
      </div>
      <div className="mb-3 grid grid-cols-2 gap-3 sm:grid-cols-4">
        {mcFigures(mc, cfg.capital).map((f) => (
          <FigureCard key={f.label} {...f} />
        ))}
      </div>
      <FanChart mc={mc} />
      <div className="mt-3 flex h-10 items-end gap-0.5" data-testid="mc-histogram" role="img" aria-label="Verteilung des Endkapitals">
        {mc.hist.map((bin, i) => (
          <div
            key={i}
            title={histTitle(bin)}
            className="flex-1 rounded-[2px] bg-accent/45"
            style={{ height: `${Math.max(8, bin.share * 100)}%` }}
          />
        ))}
      </div>
      <p className="mt-3 text-xs text-subtle">{MC_NOTE}</p>
    </Card>
  );
}

