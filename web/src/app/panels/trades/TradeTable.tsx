import { useEffect, useMemo, useState } from 'react';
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

const head = 'px-2 py-2 text-left text-xs font-normal uppercase tracking-[0.12em] text-subtle';
const cell = 'px-2 py-1.5 whitespace-nowrap';
const tone = (good: boolean) => (good ? 'text-gain' : 'text-loss');

/** The trade log: newest first, sortable by profit, move and exit reason, 70 rows a page, with marks. */
export function TradeTable({ trades }: { trades: readonly Trade[] }) {
  const selected = useDesk((s) => s.selected);
  const [page, setPage] = useState(1);
  const [sort, setSort] = useState<SortState<TradeSortKey>>(UNSORTED);

  useEffect(() => setPage(1), [trades.length, sort.key, sort.dir]);

  const ordered = useMemo(() => orderTrades(trades, sort), [trades, sort]);
  const rows = pageRows(ordered, page);
  const pageIds = rows.map((t) => t.id);
  const marked = useMemo(() => new Set(selected), [selected]);
  const wins = useMemo(() => trades.filter((t) => t.pnl > 0).length, [trades]);

  if (trades.length === 0) {
    return <p className="py-10 text-sm text-muted">{EMPTY_TEXT}</p>;
  }

  const store = deskStore();
  const actions = store.getState();
  const sortHeader = (label: string, key: TradeSortKey) => (
    <SortHeader
      label={label}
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
      <div className="overflow-x-auto">
        <table className="w-full min-w-[640px] border-collapse text-sm">
          <thead>
            <tr className="border-b border-border">
              <th className="w-8 px-2 py-2 text-left font-normal">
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
              {sortHeader('PnL', 'pnl')}
              {sortHeader('PnL %', 'pnlPct')}
              <th className={head}>R</th>
              <th className={head}>Bars</th>
              {sortHeader('Grund', 'reason')}
            </tr>
          </thead>
          <tbody>
            {rows.map((t) => (
              <tr key={t.id} className="border-b border-border last:border-b-0 hover:bg-surface-2/60">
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
                <td className={cn(cell, 'tabular-nums', tone(t.pnl >= 0))}>{pnlText(t.pnl)}</td>
                <td className={cn(cell, 'tabular-nums', tone(t.pnl >= 0))}>{pnlPctText(t)}</td>
                <td className={cn(cell, 'tabular-nums', tone(t.rMultiple >= 0))}>{rText(t.rMultiple)}</td>
                <td className={cn(cell, 'tabular-nums text-muted')}>{t.barsHeld}</td>
                <td className={cn(cell, 'text-muted')}>{t.reason}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {trades.length > PAGE_ROWS && <Pager page={page} total={trades.length} onPage={setPage} />}
    </div>
  );
}
