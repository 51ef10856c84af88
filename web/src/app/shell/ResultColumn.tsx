import { formatDateTime, formatSpan } from '../controls/format';
import { cn } from '../controls/cn';
import { PanelBoundary } from '../controls/PanelBoundary';
import { SampleWindowSelect } from '../controls/SampleWindowSelect';
import { AnalyzePanel } from '../panels/analyze/AnalyzePanel';
import { ChatPanel } from '../panels/chat/ChatPanel';
import { DownloadsPanel } from '../panels/downloads/DownloadsPanel';
import { ExperimentalPanel } from '../panels/experimental/ExperimentalPanel';
import { ResultOverview } from '../panels/overview/ResultOverview';
import { StrategiesPanel } from '../panels/strategies/StrategiesPanel';
import { runningText } from '../panels/overview/overviewTexts';
import { TradesPanel } from '../panels/trades/TradesPanel';
import { deskStore, useDesk, type DeskStore, type MobileTab } from '../store';
import { measuredBars, timeframeLabel } from './Header';
import { useStaleText } from './shownResult';
import { shownTab } from './tabs';
import { WideTabBar } from './TabBars';

const grouped = new Intl.NumberFormat('de-DE');

/** The result column ("desk-ergebnis"): status lines, the window box, the improve card and the tab panels. */
export function ResultColumn() {
  const running = useDesk((s) => s.running);
  const status = useDesk((s) => s.status);
  const error = useDesk((s) => s.error);
  const tuneSummary = useDesk((s) => s.tuneSummary);
  const note = useDesk((s) => s.lastUpdateNote);
  const hasResult = useDesk((s) => s.result !== null);
  const timeframe = useDesk((s) => s.cfg.timeframe);
  const shown = useDesk((s) => shownTab(s.mobileTab));
  const stale = useStaleText();

  return (
    <div id="desk-ergebnis" aria-busy={running} className="flex min-w-0 flex-1 flex-col gap-4 lg:min-h-0 lg:overflow-y-auto lg:pr-1">
      {running && (
        <div className="rounded-md border border-border bg-surface p-3 text-sm text-muted" role="status" data-testid="status">
          {runningText(status, timeframe)}
          <JobProgress />
        </div>
      )}
      {!running && stale && (
        <div className="rounded-md border border-hint/50 bg-hint/10 p-3 text-sm font-medium text-hint" role="status" data-testid="stale-result">
          {stale}
        </div>
      )}
      {!running && tuneSummary && (
        <div className="rounded-md border border-hint/40 bg-hint/10 p-3 text-sm text-fg" data-testid="summary">
          {tuneSummary}
        </div>
      )}
      {!running && note && (
        <div className="rounded-md border border-gain/30 bg-gain/10 p-3 text-sm text-fg tabular-nums" data-testid="update-note">
          {note}
        </div>
      )}
      {(hasResult || shown === 'charts') && <WindowBox withSelect={shown === 'charts'} />}
      {hasResult && shown === 'charts' && <ImproveCard />}
      {error && (
        <div className="rounded-md border border-loss/40 bg-loss/10 p-3 text-sm text-loss" role="alert" data-testid="error">
          {error}
        </div>
      )}
      <WideTabBar />
      <div className="relative">
        <Panel id="charts" shown={shown} keepLaidOut>
          <ResultOverview />
        </Panel>
        <Panel id="trades" shown={shown}>
          <TradesPanel />
        </Panel>
        <Panel id="analyze" shown={shown}>
          <AnalyzePanel />
        </Panel>
        <Panel id="experimental" shown={shown}>
          <ExperimentalPanel />
        </Panel>
        <Panel id="text2" shown={shown}>
          <ChatPanel />
        </Panel>
        <Panel id="strategies" shown={shown}>
          <StrategiesPanel />
        </Panel>
        <Panel id="downloads" shown={shown}>
          <DownloadsPanel />
        </Panel>
      </div>
    </div>
  );
}

/**
 * A tab panel stays mounted while hidden, so its own state (page, sorting) survives tab switches.
 * A render fault inside it stays inside it. `keepLaidOut`: hidden, the panel stays laid out at its
 * full width, invisible and zero high, instead of leaving the layout: showing it again (the result
 * tab after a search from another tab) then neither lays it out anew nor makes its price chart
 * re-create its canvases, which shrink to nothing under `display: none`.
 */
function Panel({ id, shown, keepLaidOut = false, children }: { id: MobileTab; shown: MobileTab; keepLaidOut?: boolean; children: React.ReactNode }) {
  const hidden = shown !== id;
  if (!keepLaidOut) {
    return (
      <div role="tabpanel" data-panel={id} hidden={hidden}>
        <PanelBoundary>{children}</PanelBoundary>
      </div>
    );
  }
  return (
    <div
      role="tabpanel"
      data-panel={id}
      data-shown={!hidden}
      aria-hidden={hidden || undefined}
      inert={hidden}
      className={cn(hidden && 'invisible absolute inset-x-0 top-0 h-0 overflow-hidden')}
    >
      <PanelBoundary>{children}</PanelBoundary>
    </div>
  );
}

function WindowBox({ withSelect }: { withSelect: boolean }) {
  const hasResult = useDesk((s) => s.result !== null);
  const sampleStart = useDesk((s) => s.sampleStart);
  const sampleEnd = useDesk((s) => s.sampleEnd);
  const barCount = useDesk((s) => measuredBars(s.bars));
  const timeframe = useDesk((s) => s.bars.timeframe);
  return (
    <section className="flex flex-wrap items-start justify-between gap-4 rounded-md border border-border bg-surface p-3" data-testid="window-box">
      <div className="min-w-0">
        <div className="text-xs font-medium uppercase tracking-[0.14em] text-subtle">Backtest-Zeitraum</div>
        {hasResult ? (
          <>
            <div className="font-mono text-sm tabular-nums" data-testid="window-span">
              {formatSpan(sampleStart, sampleEnd)}
            </div>
            <div className="text-xs text-muted tabular-nums" data-testid="window-bars">
              {grouped.format(barCount)} Kerzen · {timeframeLabel(timeframe)} · letzte Kerze {formatDateTime(sampleEnd)} UTC
            </div>
          </>
        ) : (
          <div className="text-sm text-muted">Zeitraum wählen — Backtest startet sofort.</div>
        )}
      </div>
      {withSelect && (
        <div className="grid w-full min-w-0 gap-1 sm:w-60" data-testid="window-select">
          <div className="text-xs font-medium uppercase tracking-[0.14em] text-subtle">Zeitraum</div>
          <SampleWindowSelect autoRun />
        </div>
      )}
    </section>
  );
}

/** A research job's progress under the status: a thin bar and "n / N Backtests". */
function JobProgress() {
  const done = useDesk((s) => s.job?.done ?? 0);
  const total = useDesk((s) => s.job?.total ?? 0);
  if (total <= 0) return null;
  return (
    <div className="mt-2 grid gap-1" data-testid="job-progress">
      <div className="h-1 overflow-hidden rounded-full bg-border" role="progressbar" aria-valuemin={0} aria-valuemax={total} aria-valuenow={done}>
        <div className="h-full bg-accent transition-[width]" style={{ width: `${Math.min(100, (done / total) * 100)}%` }} />
      </div>
      <span className="text-xs tabular-nums">
        {grouped.format(done)} / {grouped.format(total)} Backtests
      </span>
    </div>
  );
}

/** The store's Auto-Tune action, where this build has it. */
const improveAction = (s: DeskStore) => (s as DeskStore & { improve?: () => void }).improve;

function ImproveCard() {
  const running = useDesk((s) => s.running);
  const updating = useDesk((s) => s.updating);
  const improve = useDesk(improveAction);
  const disabled = running || updating || !improve;
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={() => improveAction(deskStore().getState())?.()}
      data-testid="improve-card"
      className={cn(
        'group flex w-full flex-col items-start justify-between gap-3 rounded-lg sm:flex-row sm:items-center sm:gap-4 border border-hint/35 bg-hint/10 p-4 text-left outline-none transition-colors',
        'hover:border-hint/60 hover:bg-hint/15 focus-visible:ring-2 focus-visible:ring-accent/50',
        'disabled:pointer-events-none disabled:opacity-45',
      )}
    >
      <span className="grid gap-1">
        <span className="text-sm font-semibold text-hint">
          Strategie verbessern
        </span>
        <span className="text-sm text-muted">
          Auto-Tune testet Risiko, Hebel, Stop, TP und EMAs auf diesem Ergebnis. Gesperrte Felder bleiben.
        </span>
      </span>
      <span className="shrink-0 rounded-sm border border-hint/40 px-2.5 py-1 text-xs font-medium text-hint">
        {running ? 'Sucht …' : 'Strategie verbessern'}
      </span>
    </button>
  );
}
