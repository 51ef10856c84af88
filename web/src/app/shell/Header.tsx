import { Play, Redo2, RefreshCw, Square, Undo2, WifiOff } from 'lucide-react';
import { Button } from '../controls/Button';
import { cn } from '../controls/cn';
import { coreRules, deskStore, useDesk } from '../store';
import type { BarsInfo } from '../../engine/types';
import { BUILD_STAMP } from './buildStamp';
import { useStaleText } from './shownResult';

const grouped = new Intl.NumberFormat('de-DE');

export function timeframeLabel(id: string): string {
  return coreRules().tables().timeframes.find((t) => t.id === id)?.label ?? id;
}

/** Bars a run on these trades and measures: the length without the window's lead. */
export function measuredBars(bars: BarsInfo): number {
  return bars.length - (bars.lead ?? 0);
}

/** Title, the run controls and the market line. */
export function Header() {
  const running = useDesk((s) => s.running);
  const updating = useDesk((s) => s.updating);
  const canUndo = useDesk((s) => s.cfgPast.length > 0);
  const canRedo = useDesk((s) => s.cfgFuture.length > 0);
  const barCount = useDesk((s) => measuredBars(s.bars));
  // The count describes the bars shown (the last run's, or the built-in 4-hour series before it).
  const timeframe = useDesk((s) => s.bars.timeframe);
  const stale = useStaleText() !== null;
  const offline = useDesk((s) => s.offline);
  const busy = running || updating;
  // While a search runs, the run button stops it.
  const searching = useDesk((s) => s.job !== null);
  const act = deskStore().getState;

  return (
    <header className="border-b border-border">
      <div className="mx-auto grid max-w-[1440px] grid-cols-[1fr_auto] items-center gap-x-4 gap-y-2 px-4 py-3 sm:grid-cols-[1fr_auto_1fr] sm:px-6">
        <div className="min-w-0">
          <p className="text-[11px] uppercase tracking-[0.18em] text-muted">Backtesting Desk</p>
          <h1 className="text-xl font-semibold leading-tight">Lodrin</h1>
        </div>
        <div className="col-span-2 flex items-center gap-1 sm:col-span-1 sm:justify-center sm:gap-2" role="toolbar" aria-label="Steuerung">
          <Button
            variant="outline"
            className="min-w-11 shrink-0 px-3"
            title="Zurück zur vorigen Einstellung (Strg+Z)"
            aria-label="Zurück"
            disabled={!canUndo}
            onClick={() => act().undoCfg()}
          >
            <Undo2 className="size-4" aria-hidden />
            <span className="hidden sm:inline">Zurück</span>
          </Button>
          <Button
            variant="outline"
            size="icon"
            className="shrink-0"
            title="Wiederholen (Strg+Y)"
            aria-label="Wiederholen"
            disabled={!canRedo}
            onClick={() => act().redoCfg()}
          >
            <Redo2 className="size-4" aria-hidden />
          </Button>
          {searching ? (
            <Button variant="outline" className="min-w-0 flex-1 px-3 sm:flex-none sm:px-4" onClick={() => act().cancelJob()}>
              <Square className="size-4 shrink-0" aria-hidden />
              Abbrechen
            </Button>
          ) : (
            <Button
              className={cn(
                'min-w-0 flex-1 px-3 sm:flex-none sm:px-4',
                stale && 'ring-2 ring-hint ring-offset-2 ring-offset-bg',
              )}
              data-stale={stale ? 'true' : undefined}
              disabled={busy}
              onClick={() => act().run(true)}
            >
              <Play className="size-4 shrink-0" aria-hidden />
              {running ? 'Rechnet …' : 'Backtest starten'}
            </Button>
          )}
          <Button variant="outline" className="shrink-0 px-3 sm:px-4" disabled={busy} onClick={() => act().updateMarket()}>
            <RefreshCw className={cn('size-4', updating && 'animate-spin')} aria-hidden />
            {/* Beside the offline mark the phone has no room for both labels: the run button keeps its own. */}
            <span className={cn(offline && !updating && 'max-sm:sr-only')}>{updating ? 'Update …' : 'Update'}</span>
          </Button>
          {offline && !updating && (
            <span
              className="inline-flex shrink-0 items-center gap-1 rounded-sm border border-loss/40 px-1.5 py-0.5 text-[11px] font-medium uppercase tracking-[0.1em] text-loss"
              title={offline}
              data-testid="offline-mark"
            >
              <WifiOff className="size-3.5 sm:hidden" aria-hidden />
              {/* On the phone only the icon, so the run button keeps its text. */}
              <span className="max-sm:sr-only">Offline</span>
            </span>
          )}
        </div>
        <div className="hidden text-right text-xs leading-5 text-muted lg:block" data-testid="market-line">
          <div>BTCUSDT Perp · USDC</div>
          <div className="tabular-nums">
            {grouped.format(barCount)} × {timeframeLabel(timeframe)} · {BUILD_STAMP}
          </div>
        </div>
      </div>
    </header>
  );
}
