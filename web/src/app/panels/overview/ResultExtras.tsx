// The result tab's price chart card, the lookahead badge and the comparison with the pinned run.
import { Pin, PinOff } from 'lucide-react';
import { memo } from 'react';
import { Button } from '../../controls/Button';
import { cn } from '../../controls/cn';
import { formatDateTime } from '../../controls/format';
import { Card, CardTitle, toneClass } from '../../shell/Card';
import { deskStore, useDesk } from '../../store';
import { PriceChart } from '../charts/PriceChart';
import { pnlText, priceText } from '../trades/tradeRows';
import { lookaheadBadge, pinDeltas, pinnedCaption } from './extrasTexts';

const focusTrade = (id: string) => deskStore().getState().focusTrade(id);

/** Candles, volume, overlays and trades of the shown run. */
export const PriceChartCard = memo(function PriceChartCard() {
  const data = useDesk((s) => s.priceChart);
  const failed = useDesk((s) => s.priceChartError);
  const trades = useDesk((s) => s.result?.trades);
  const focused = useDesk((s) => s.focusedTrade);
  const trade = focused ? trades?.find((t) => t.id === focused) : undefined;
  return (
    <Card data-testid="price-chart-card">
      <div className="mb-3 flex flex-wrap items-baseline justify-between gap-2">
        <CardTitle>Kurs &amp; Trades</CardTitle>
        {trade ? (
          <p className="text-xs text-muted tabular-nums" data-testid="price-chart-focus">
            <span className={cn('font-medium', trade.side === 'long' ? 'text-gain' : 'text-loss')}>{trade.side.toUpperCase()}</span>{' '}
            {formatDateTime(trade.entryTime)} → {formatDateTime(trade.exitTime)} UTC · {priceText(trade.entry)} → {priceText(trade.exit)} ·{' '}
            <span className={trade.pnl > 0 ? 'text-gain' : 'text-loss'}>{pnlText(trade.pnl)}</span>
            <button
              type="button"
              className="ml-2 text-accent underline-offset-2 hover:underline"
              onClick={() => deskStore().getState().setMobileTab('trades')}
            >
              Im Trade-Log
            </button>
          </p>
        ) : (
          trades && trades.length > 0 && <p className="text-xs text-subtle">Trade im Log oder Marker anklicken</p>
        )}
      </div>
      {trades && !failed ? (
        <>
          <PriceChart data={data} trades={trades} focused={focused} onFocus={focusTrade} />
          {trades.length === 0 && <p className="mt-2 text-xs text-subtle">Keine Trades in diesem Lauf — nur die Kerzen.</p>}
        </>
      ) : (
        <p className="py-10 text-sm text-muted" data-testid="price-chart-empty">
          {failed ?? 'Chart wird aufgebaut …'}
        </p>
      )}
    </Card>
  );
});

/** The verdict of the lookahead check ("Lookahead-Prüfung"). */
export function LookaheadBadge() {
  const check = useDesk((s) => s.lookahead);
  if (!check) return null;
  const badge = lookaheadBadge(check);
  const difference = check.state === 'done' ? check.report.firstDifference : null;
  const inRun = difference?.full != null;
  return (
    <div
      className={cn(
        'inline-flex max-w-full flex-wrap items-center gap-x-2 gap-y-0.5 self-start rounded-sm border px-2.5 py-1 text-xs',
        badge.tone === 'gain' && 'border-gain/40 bg-gain/10',
        badge.tone === 'loss' && 'border-loss/40 bg-loss/10',
        badge.tone === 'muted' && 'border-border bg-surface',
      )}
      title={badge.title}
      data-testid="lookahead-badge"
      data-state={check.state === 'done' ? (check.report.clean ? 'clean' : 'leak') : check.state}
    >
      <span className="whitespace-nowrap font-medium uppercase tracking-[0.12em] text-subtle">Lookahead-Prüfung</span>
      <span className={toneClass(badge.tone)}>{badge.text}</span>
      {inRun && (
        <button type="button" className="text-accent underline-offset-2 hover:underline" onClick={() => focusTrade(difference!.tradeId)}>
          zeigen
        </button>
      )}
    </div>
  );
}

/** "Lauf anheften" and, with a pinned run, the deltas of the key figures against it. */
export function PinnedColumn() {
  const pinned = useDesk((s) => s.pinned);
  const result = useDesk((s) => s.result);
  const store = deskStore();
  if (!result) return null;
  if (!pinned) {
    return (
      <div className="flex flex-col gap-2 rounded-md border border-dashed border-border p-3 xl:w-60 xl:shrink-0" data-testid="pin-column">
        <p className="text-xs text-subtle">Ergebnis anheften: spätere Läufe zeigen ihre Equity daneben und die Differenz der Kennzahlen.</p>
        <Button variant="outline" size="sm" onClick={() => store.getState().pinRun()} data-testid="pin-run">
          <Pin className="size-3.5" aria-hidden /> Lauf anheften
        </Button>
      </div>
    );
  }
  return (
    <div className="flex min-w-0 flex-col gap-2 overflow-hidden rounded-md border border-hint/35 bg-hint/5 p-3 xl:w-60 xl:shrink-0" data-testid="pin-column">
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0">
          <div className="text-[11px] font-medium uppercase tracking-[0.12em] text-hint">Gegenüber angeheftet</div>
          <div className="truncate text-xs text-muted" title={pinnedCaption(pinned)}>
            {pinnedCaption(pinned)}
          </div>
        </div>
        <Button variant="ghost" size="sm" className="h-7 px-2" onClick={() => store.getState().unpinRun()} aria-label="Angehefteten Lauf lösen" data-testid="unpin-run">
          <PinOff className="size-3.5" aria-hidden />
        </Button>
      </div>
      <dl className="flex flex-col gap-1 text-sm" data-testid="pin-deltas">
        {pinDeltas(result, pinned.figures).map((row) => (
          <div key={row.label} className="flex items-baseline justify-between gap-3">
            <dt className="text-xs text-subtle">{row.label}</dt>
            <dd className={cn('font-mono tabular-nums', toneClass(row.tone))}>{row.delta}</dd>
          </div>
        ))}
      </dl>
      <Button variant="ghost" size="sm" className="h-7 justify-start px-0 text-xs" onClick={() => store.getState().pinRun()} data-testid="repin-run">
        <Pin className="size-3.5" aria-hidden /> Diesen Lauf anheften
      </Button>
    </div>
  );
}
