import { memo, useMemo, useState } from 'react';
import type { CatalogCard, CatalogCards } from '../../../engine/catalog';
import { cn } from '../../controls/cn';
import { Card, CardTitle } from '../../shell/Card';
import { timeframeLabel } from '../../shell/Header';
import { shownTab } from '../../shell/tabs';
import { coreRules, deskStore, useDesk } from '../../store';

/** Cards shown at first and added by each "Weitere 48 laden". */
export const CARDS_PER_PAGE = 48;
const ALL_GROUPS = 'alle';

/**
 * The tab "Strategies": search the catalog, narrow it by group, read each entry's idea and take it
 * over with one click. The catalog is built by the core the first time the tab is opened.
 */
export const StrategiesPanel = memo(function StrategiesPanel() {
  const open = useDesk((s) => shownTab(s.mobileTab) === 'strategies');
  const [catalog, setCatalog] = useState<CatalogCards | null>(null);
  if (open && !catalog) setCatalog(coreRules().catalogCards());
  return (
    <Card className="grid gap-4" data-testid="strategies">
      <CardTitle>Strategies</CardTitle>
      {catalog && <StrategyBrowser catalog={catalog} />}
    </Card>
  );
});

function StrategyBrowser({ catalog }: { catalog: CatalogCards }) {
  const [search, setSearch] = useState('');
  const [group, setGroup] = useState(ALL_GROUPS);
  const [shown, setShown] = useState(CARDS_PER_PAGE);
  const matches = useMemo(() => coreRules().catalogMatch(group, search), [group, search]);
  const activeName = useDesk((s) => s.cfg.name);

  const chooseGroup = (id: string) => {
    setGroup(id);
    setShown(CARDS_PER_PAGE);
  };

  return (
    <div className="flex flex-col gap-4">
      <p className="text-sm text-muted" data-testid="strategies-intro">
        {catalog.count} Strategien, davon {catalog.vaultCount} aus dem Zurod-Ezora. Jede Vault-Datei ist auf die
        Indikatoren der Engine gemappt (EMA, RSI, MACD, BOS, FVG, Sweep, RVOL, Regime, Break-even). Übernehmen startet
        den Backtest. Die Suche prüft die unterschiedlichen Signal-Kombinationen mit, nicht 5.000 Duplikate.
      </p>
      <input
        type="search"
        value={search}
        onChange={(e) => {
          setSearch(e.target.value);
          setShown(CARDS_PER_PAGE);
        }}
        placeholder="Strategie suchen …"
        aria-label="Strategie suchen"
        data-testid="strategies-search"
        className="h-10 w-full rounded-sm border border-border bg-bg px-3 text-sm text-fg outline-none placeholder:text-subtle focus:border-accent/50"
      />
      <div className="flex flex-wrap gap-2" role="group" aria-label="Gruppe">
        {[{ id: ALL_GROUPS, label: 'Alle' }, ...catalog.groups].map((g) => (
          <button
            key={g.id}
            type="button"
            aria-pressed={group === g.id}
            data-group={g.id}
            onClick={() => chooseGroup(g.id)}
            className={cn(
              'h-8 rounded-sm px-3 text-xs outline-none transition-colors focus-visible:ring-2 focus-visible:ring-accent/50',
              group === g.id ? 'bg-accent text-accent-fg' : 'border border-border text-muted hover:text-fg',
            )}
          >
            {g.label}
          </button>
        ))}
      </div>
      <div className="text-[11px] text-subtle tabular-nums" data-testid="strategies-count">
        {matches.length} Treffer
      </div>
      {matches.length > 0 && (
        <div className="grid grid-cols-1 gap-2 md:grid-cols-2">
          {matches.slice(0, shown).map((i) => {
            const entry = catalog.entries[i];
            return <StrategyCard key={entry.id} entry={entry} active={entry.label === activeName} />;
          })}
        </div>
      )}
      {shown < matches.length && (
        <button
          type="button"
          onClick={() => setShown((n) => n + CARDS_PER_PAGE)}
          data-testid="strategies-more"
          className="h-9 w-full rounded-sm border border-border text-xs text-muted outline-none transition-colors hover:text-fg focus-visible:ring-2 focus-visible:ring-accent/50"
        >
          Weitere 48 laden
        </button>
      )}
    </div>
  );
}

const StrategyCard = memo(function StrategyCard({ entry, active }: { entry: CatalogCard; active: boolean }) {
  return (
    <article
      data-testid="strategy-card"
      data-id={entry.id}
      data-active={active}
      className={cn('rounded-md border p-3', active ? 'border-accent bg-accent/10' : 'border-border bg-surface-2/30')}
    >
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <div className="text-sm font-medium text-fg break-words">{entry.label}</div>
          <div className="font-mono text-[11px] text-subtle break-words">
            {entry.source} · {timeframeLabel(entry.timeframe)}
          </div>
        </div>
        <button
          type="button"
          onClick={() => deskStore().getState().loadLibrary(entry.id)}
          className="h-8 shrink-0 rounded-sm bg-accent px-3 text-xs font-medium text-accent-fg outline-none transition-colors hover:bg-fg focus-visible:ring-2 focus-visible:ring-accent/50"
        >
          Übernehmen
        </button>
      </div>
      <p className="mt-2 text-xs leading-relaxed text-muted break-words">{entry.thesis}</p>
      {entry.note && <p className="mt-1 text-[11px] text-subtle break-words">{entry.note}</p>}
    </article>
  );
});
