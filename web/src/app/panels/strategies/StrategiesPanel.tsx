import { memo, useEffect, useState } from 'react';
import type { CatalogCard, CatalogPage, CatalogSize } from '../../../engine/catalog';
import { cn } from '../../controls/cn';
import { Card, CardTitle } from '../../shell/Card';
import { timeframeLabel } from '../../shell/Header';
import { shownTab } from '../../shell/tabs';
import { coreRules, deskStore, useDesk } from '../../store';

/** Cards shown at first and added by each "Weitere 48 laden". */
export const CARDS_PER_PAGE = 48;
const ALL_GROUPS = 'alle';
const NO_MATCHES: CatalogPage = { matches: 0, cards: [] };

/**
 * The tab "Strategies": search the catalog, narrow it by group, read each entry's idea and take it
 * over with one click. The core builds the catalog in slices between frames (begun while the page
 * is idle, or when the tab is first opened), so the window never waits for it in one piece.
 */
export const StrategiesPanel = memo(function StrategiesPanel() {
  const open = useDesk((s) => shownTab(s.mobileTab) === 'strategies');
  const [catalog, setCatalog] = useState<CatalogSize | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    if (catalog) return;
    let live = true;
    // Opened, the tab builds the catalog now. Hidden, it waits for the build the page starts when
    // idle and draws its cards then, out of sight, so the first opening only has to show them.
    (open ? coreRules().prepareCatalog() : coreRules().catalogReady())
      .then(
        () => live && setCatalog(coreRules().catalogSize()),
        () => live && setFailed(true),
      );
    return () => {
      live = false;
    };
  }, [open, catalog]);
  return (
    <Card className="grid gap-4" data-testid="strategies">
      <CardTitle>Strategies</CardTitle>
      {catalog ? (
        <StrategyBrowser catalog={catalog} />
      ) : (
        open && (
          <p className={cn('text-sm', failed ? 'text-loss' : 'text-muted')} data-testid="strategies-loading">
            {failed ? 'Der Strategie-Katalog konnte nicht aufgebaut werden.' : 'Strategie-Katalog wird aufgebaut …'}
          </p>
        )
      )}
    </Card>
  );
});

interface View {
  group: string;
  search: string;
  shown: number;
  /** The core's answer to group, search and shown; null until the first one. */
  page: CatalogPage | null;
}

const answer = (view: Omit<View, 'page'>): View => ({ ...view, page: coreRules().catalogPage(view.group, view.search, view.shown) });

function StrategyBrowser({ catalog }: { catalog: CatalogSize }) {
  // A keystroke or click asks the core at once and changes one state: the typed text and its
  // matches are drawn in one render and one frame, not a render of the text and another of the cards.
  const [view, setView] = useState<View>({ group: ALL_GROUPS, search: '', shown: CARDS_PER_PAGE, page: null });
  // The first page comes in a render of its own, after the tab itself has been drawn.
  useEffect(() => setView((v) => (v.page ? v : answer(v))), []);
  const activeName = useDesk((s) => s.cfg.name);
  const { group, search, page } = view;

  return (
    // Block flow, not flex: the search field below is a layout boundary only in a block container,
    // so a typed letter lays out the field alone, not the page around it.
    <div className="space-y-4">
      <p className="text-sm text-muted" data-testid="strategies-intro">
        {catalog.count} Strategien, davon {catalog.vaultCount} aus dem Zurod-Ezora. Jede Vault-Datei ist auf die
        Indikatoren der Engine gemappt (EMA, RSI, MACD, BOS, FVG, Sweep, RVOL, Regime, Break-even). Übernehmen startet
        den Backtest. Die Suche prüft die unterschiedlichen Signal-Kombinationen mit, nicht 5.000 Duplikate.
      </p>
      <input
        type="search"
        value={search}
        onChange={(e) => setView(answer({ group, search: e.target.value, shown: CARDS_PER_PAGE }))}
        placeholder="Strategie suchen …"
        aria-label="Strategie suchen"
        data-testid="strategies-search"
        // Fixed size and strict containment: its text never changes its size, so editing it is laid
        // out inside it.
        className="block h-10 w-full rounded-sm border border-border bg-bg px-3 text-sm text-fg outline-none [contain:strict] placeholder:text-subtle focus:border-accent/50"
      />
      <div className="flex flex-wrap gap-2" role="group" aria-label="Gruppe">
        {[{ id: ALL_GROUPS, label: 'Alle' }, ...catalog.groups].map((g) => (
          <button
            key={g.id}
            type="button"
            aria-pressed={group === g.id}
            data-group={g.id}
            onClick={() => setView(answer({ group: g.id, search, shown: CARDS_PER_PAGE }))}
            className={cn(
              'h-8 rounded-sm px-3 text-xs outline-none transition-colors focus-visible:ring-2 focus-visible:ring-accent/50',
              group === g.id ? 'bg-accent text-accent-fg' : 'border border-border text-muted hover:text-fg',
            )}
          >
            {g.label}
          </button>
        ))}
      </div>
      <Matches
        page={page ?? NO_MATCHES}
        activeName={activeName}
        settled={page !== null}
        onMore={() => setView((v) => answer({ group: v.group, search: v.search, shown: v.shown + CARDS_PER_PAGE }))}
      />
    </div>
  );
}

interface MatchesProps {
  page: CatalogPage;
  activeName: string;
  settled: boolean;
  onMore: () => void;
}

/** Cards drawn in the first frame of an empty list (the tab's first opening); the rest follow a frame later. */
const FIRST_CARDS = 12;

// What the slots show for a new answer: all of it, unless the list is empty so far, when only its
// first cards (the ones in view) are built and laid out in this frame.
const firstOf = (next: readonly CatalogCard[], drawn: readonly CatalogCard[]) =>
  drawn.length > 0 || next.length <= FIRST_CARDS ? next : next.slice(0, FIRST_CARDS);

// Redrawn only when the answer, the active strategy or the settled mark change.
const Matches = memo(
  function Matches({ page, activeName, settled, onMore }: MatchesProps) {
    // The first cards of an empty list come at once, the rest in the task after the next frame, so the
    // first opening does not build, lay out and paint a whole page of cards in one go.
    const [answered, setAnswered] = useState(page);
    const [drawn, setDrawn] = useState<readonly CatalogCard[]>(() => firstOf(page.cards, []));
    if (answered !== page) {
      setAnswered(page);
      setDrawn(firstOf(page.cards, drawn));
    }
    const complete = drawn === page.cards;
    useEffect(() => {
      if (complete) return;
      let timer = 0;
      const frame = requestAnimationFrame(() => {
        timer = window.setTimeout(() => setDrawn(page.cards), 0);
      });
      return () => {
        cancelAnimationFrame(frame);
        clearTimeout(timer);
      };
    }, [complete, page]);
    return (
      <div className="flex flex-col gap-4" data-testid="strategies-matches" data-settled={settled && complete}>
        <div className="text-[11px] text-subtle tabular-nums" data-testid="strategies-count">
          {page.matches} Treffer
        </div>
        {page.matches === 0 && settled && (
          <p className="text-sm text-muted" data-testid="strategies-empty">
            Keine Strategie passt zu Suche und Gruppe.
          </p>
        )}
        {drawn.length > 0 && (
          // Rows of two wrapped by flex, not a grid: a grid sizes all its rows from every card before
          // laying out the changed ones, which made a keystroke's layout about twice as long.
          <div className="flex flex-wrap gap-2">
            {/* Keyed by slot, not by entry: a new answer rewrites the texts of the slots it keeps
                instead of building every card's elements anew. */}
            {drawn.map((entry, slot) => (
              <StrategyCard key={slot} entry={entry} active={entry.label === activeName} />
            ))}
          </div>
        )}
        {page.cards.length < page.matches && (
          <button
            type="button"
            onClick={onMore}
            data-testid="strategies-more"
            className="h-9 w-full rounded-sm border border-border text-xs text-muted outline-none transition-colors hover:text-fg focus-visible:ring-2 focus-visible:ring-accent/50"
          >
            Weitere 48 laden
          </button>
        )}
      </div>
    );
  },
  (a, b) => a.page === b.page && a.activeName === b.activeName && a.settled === b.settled,
);

// A card's content follows from its entry's id: a slot showing the same entry is not drawn again.
const sameCard = (a: CardProps, b: CardProps) => a.entry.id === b.entry.id && a.active === b.active;

interface CardProps {
  entry: CatalogCard;
  active: boolean;
}

// Few elements and block layout: every card a keystroke changes is styled and laid out anew, and a
// grid of its own would size its columns from the texts' widths first. The head is a flex row: the
// texts take the width the button leaves.
const StrategyCard = memo(function StrategyCard({ entry, active }: CardProps) {
  return (
    <article
      data-testid="strategy-card"
      data-id={entry.id}
      data-active={active}
      // Cards outside the viewport are neither laid out nor painted until scrolled near.
      className={cn(
        'min-w-0 rounded-md border p-3 [contain-intrinsic-size:auto_8rem] [content-visibility:auto] [flex:0_0_100%] md:[flex:0_0_calc(50%-0.25rem)]',
        active ? 'border-accent bg-accent/10' : 'border-border bg-surface-2/30',
      )}
    >
      <div className="flex items-start gap-x-3">
        <div className="min-w-0 flex-1">
          <div className="text-sm font-medium text-fg break-words">{entry.label}</div>
          <div className="font-mono text-[11px] text-subtle break-words">{`${entry.source} · ${timeframeLabel(entry.timeframe)}`}</div>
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
}, sameCard);
