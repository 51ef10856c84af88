import { Fragment, useEffect, useMemo, useState } from 'react';
import type { Trade } from '../../../engine/types';
import { Button } from '../../controls/Button';
import { cn } from '../../controls/cn';
import { Pager } from '../../controls/Pager';
import { pageRows, PAGE_ROWS } from '../../controls/paging';
import { SortHeader } from '../../controls/SortHeader';
import { stepSort, UNSORTED, type SortState } from '../../controls/sortState';
import { deskStore, useDesk } from '../../store';
import { tabReady } from '../../shell/tabs';
import {
  exitTimeText,
  marginText,
  notionalText,
  orderTrades,
  pageMarked,
  pnlPctText,
  pnlText,
  priceText,
  rText,
  toggledPage,
  type TradeSortKey,
} from './tradeRows';

const grouped = new Intl.NumberFormat('de-DE');

const EMPTY_TEXT =
  'Keine Trades in diesem Fenster. Beim Backtest sucht das Desk automatisch die kleinsten Werte (Kapital ≥ 5 USDC, Hebel, EMA), mit denen Orders füllen. Sonst Zeitraum auf 1 Monat oder Gesamt stellen.';

// The header row stays in view while the rows scroll; on the phone the PnL column sticks to the
// right edge so a trade's result shows without scrolling sideways.
const head = 'sticky top-0 z-10 bg-surface px-2 py-2 text-left text-xs font-normal uppercase tracking-[0.12em] text-subtle';
const pinned = 'max-sm:sticky max-sm:right-0 max-sm:bg-surface';
const cell = 'px-2 py-1.5 whitespace-nowrap';
const tone = (good: boolean) => (good ? 'text-gain' : 'text-loss');

/**
 * The trade log: newest first, sortable by profit, move and exit reason, 70 rows a page, with marks.
 * `exhausted` is the note for a run whose account could no longer carry a position: it stands in
 * a row of its own beside the last trade, after which nothing more was traded.
 */
export function TradeTable({ trades, exhausted = null }: { trades: readonly Trade[]; exhausted?: string | null }) {
  const selected = useDesk((s) => s.selected);
  const [page, setPage] = useState(1);
  const [sort, setSort] = useState<SortState<TradeSortKey>>(UNSORTED);

  useEffect(() => setPage(1), [trades.length, sort.key, sort.dir]);

  const ordered = useMemo(() => orderTrades(trades, sort), [trades, sort]);
  const rows = pageRows(ordered, page);
  const pageIds = rows.map((t) => t.id);
  const marked = useMemo(() => new Set(selected), [selected]);
  const wins = useMemo(() => trades.filter((t) => t.pnl > 0).length, [trades]);
  const lastId = trades.length > 0 ? trades[trades.length - 1].id : null;

  if (trades.length === 0) {
    return <p className="py-10 text-sm text-muted">{EMPTY_TEXT}</p>;
  }

  const store = deskStore();
  const actions = store.getState();
  const sortHeader = (label: string, key: TradeSortKey, extra?: string) => (
    <SortHeader
      label={label}
      className={cn('sticky top-0 z-10 bg-surface', extra)}
      active={sort.key === key}
      dir={sort.dir}
      onClick={() => setSort((s) => stepSort(s, key))}
    />
  );

  return (
    <div className="grid gap-3" data-testid="trade-log">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <p className="text-xs text-muted tabular-nums" data-testid="trade-count">
          {grouped.format(trades.length)} Trades · <span className="text-gain">{wins} Wins</span> /{' '}
          <span className="text-loss">{trades.length - wins} Loss</span>
          {selected.length > 0 && ` · ${selected.length} markiert`}
        </p>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" size="sm" onClick={() => actions.selectWinners()}>
            Alle Gewinner
          </Button>
          <Button variant="outline" size="sm" onClick={() => actions.selectLosers()}>
            Alle Verlierer
          </Button>
          <Button variant="ghost" size="sm" disabled={selected.length === 0} onClick={() => actions.clearSelected()}>
            Auswahl weg
          </Button>
          <Button size="sm" disabled={!tabReady('analyze')} onClick={() => actions.setMobileTab('analyze')}>
            Analyze
          </Button>
        </div>
      </div>
      <Pager page={page} total={trades.length} onPage={setPage} />
      <div className="max-h-[70vh] overflow-auto" data-testid="trade-scroll">
        <table className="w-full min-w-[640px] border-collapse text-sm">
          <thead>
            <tr className="border-b border-border">
              <th className="sticky top-0 z-10 w-8 bg-surface px-2 py-2 text-left font-normal">
                <input
                  type="checkbox"
                  aria-label="Alle sichtbaren"
                  className="size-4 accent-accent"
                  checked={pageMarked(pageIds, selected)}
                  onChange={() => store.setState({ selected: toggledPage(pageIds, store.getState().selected) })}
                />
              </th>
              <th className={head}>Exit</th>
              <th className={head}>Side</th>
              <th className={head}>Entry</th>
              <th className={head}>Exit Px</th>
              <th className={head}>Notional</th>
              <th className={head}>Margin</th>
              {sortHeader('PnL', 'pnl', cn(pinned, 'max-sm:z-20'))}
              {sortHeader('PnL %', 'pnlPct')}
              <th className={head}>R</th>
              <th className={head}>Bars</th>
              {sortHeader('Grund', 'reason')}
            </tr>
          </thead>
          <tbody>
            {rows.map((t) => (
              <Fragment key={t.id}>
              {exhausted && t.id === lastId && (
                <tr className="border-b border-border" data-testid="trade-log-exhausted">
                  <td colSpan={12} className="px-2 py-1.5 text-xs text-loss">
                    {exhausted}
                  </td>
                </tr>
              )}
              <tr className="border-b border-border last:border-b-0 hover:bg-surface-2/60">
                <td className={cell}>
                  <input
                    type="checkbox"
                    aria-label={`Trade ${t.side} markieren`}
                    className="size-4 accent-accent"
                    checked={marked.has(t.id)}
                    onChange={() => actions.toggleSelected(t.id)}
                  />
                </td>
                <td className={cn(cell, 'font-mono text-xs text-muted')}>{exitTimeText(t.exitTime)}</td>
                <td className={cn(cell, 'font-medium', tone(t.side === 'long'))}>{t.side.toUpperCase()}</td>
                <td className={cn(cell, 'font-mono tabular-nums')}>{priceText(t.entry)}</td>
                <td className={cn(cell, 'font-mono tabular-nums')}>{priceText(t.exit)}</td>
                <td className={cn(cell, 'tabular-nums text-muted')}>{notionalText(t.notional)}</td>
                <td className={cn(cell, 'tabular-nums text-muted')}>{marginText(t.margin)}</td>
                <td className={cn(cell, pinned, 'tabular-nums', tone(t.pnl >= 0))}>{pnlText(t.pnl)}</td>
                <td className={cn(cell, 'tabular-nums', tone(t.pnl >= 0))}>{pnlPctText(t)}</td>
                <td className={cn(cell, 'tabular-nums', tone(t.rMultiple >= 0))}>{rText(t.rMultiple)}</td>
                <td className={cn(cell, 'tabular-nums text-muted')}>{t.barsHeld}</td>
                <td className={cn(cell, 'text-muted')}>{t.reason}</td>
              </tr>
              </Fragment>
            ))}
          </tbody>
        </table>
      </div>
      {trades.length > PAGE_ROWS && <Pager page={page} total={trades.length} onPage={setPage} />}
    </div>
  );
}
