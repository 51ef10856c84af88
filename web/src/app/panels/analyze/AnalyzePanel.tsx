import { memo, useEffect, useMemo, useState } from 'react';
import type { FeatureAverages, LearnRecipe, Recipe, TradeFeatures } from '../../../engine/analysis';
import { errorMessage } from '../../../engine/host';
import { Button } from '../../controls/Button';
import { cn } from '../../controls/cn';
import { Pager } from '../../controls/Pager';
import { pageRows, PAGE_ROWS } from '../../controls/paging';
import { SortHeader } from '../../controls/SortHeader';
import { stepSort, UNSORTED, type SortState } from '../../controls/sortState';
import { deskStore, useDesk } from '../../store';
import { exitTimeText, pnlText } from '../trades/tradeRows';
import {
  appliedLines,
  averageRow,
  averageTiles,
  de,
  downloadAnalysisCsv,
  fibText,
  orderRows,
  paLabel,
  patchSummary,
  pickedRecipe,
  pullbackLabel,
  recipeFit,
  recipeKicker,
  signedPct,
  TESTING_LINE,
  zoneLabel,
  type AnalyzeSortKey,
} from './analyzeTexts';

const PAINT_DELAY_MS = 40;
const head = 'px-2 py-2 text-left text-xs font-normal uppercase tracking-[0.12em] text-subtle';
const cell = 'px-2 py-1.5 whitespace-nowrap';
const tone = (good: boolean) => (good ? 'text-gain' : 'text-loss');
const small11 = 'text-[11px] uppercase tracking-[0.14em] text-subtle';

/** The tab "Analyze": the marked trades' entry context, the fitting recipe and the learn cards. */
export const AnalyzePanel = memo(function AnalyzePanel() {
  const hasResult = useDesk((s) => s.result !== null);
  const analysis = useDesk((s) => s.analysis);
  const [applying, setApplying] = useState(false);
  const [messages, setMessages] = useState<string[]>([]);
  const [picked, setPicked] = useState<string | null>(null);

  if (!hasResult) return <p className="text-sm text-muted">Zuerst einen Backtest laufen lassen.</p>;
  if (!analysis || analysis.features.length === 0 || !analysis.averages) return <LearnIntro />;
  return (
    <AnalysisView
      rows={analysis.features}
      averages={analysis.averages}
      applying={applying}
      setApplying={setApplying}
      messages={messages}
      setMessages={setMessages}
      picked={picked}
      setPicked={setPicked}
    />
  );
});

function LearnIntro() {
  const learn = useDesk((s) => s.learn);
  return (
    <div className="grid gap-4" data-testid="analyze-learn">
      <LearnCards compact={false} onPick={(id) => deskStore().getState().applyLearnCard(id)} />
      <p className="text-sm text-muted">
        Im Trade-Log Trades per Häkchen markieren, oder „Alle Gewinner“ / „Alle Verlierer“. Analyze liest MACD, RSI, VWAP,
        CVD, POC/VA, Fib, ATR, ADX und Price Action (QM / Fakeout) am Entry und ordnet sie einem Rezept zu — Tutorial{' '}
        {learn.bookRef.title} plus VWAP+ADX, Volume Profile+CVD, Fibonacci+EMA 9 und Institutional Price Action.
      </p>
    </div>
  );
}

function LearnCards({ compact, onPick }: { compact: boolean; onPick: (id: string) => void }) {
  const cards = useDesk((s) => s.learn.cards);
  return (
    <div className="grid gap-3 lg:grid-cols-2" data-testid="learn-cards">
      {cards.map((c) => (
        <LearnCard key={c.id} card={c} compact={compact} onPick={onPick} />
      ))}
    </div>
  );
}

function LearnCard({ card, compact, onPick }: { card: LearnRecipe; compact: boolean; onPick: (id: string) => void }) {
  return (
    <section className="grid content-start gap-2 rounded-md border border-border bg-surface p-4" data-slot="learn-card" data-id={card.id}>
      <div className={small11}>{card.kicker}</div>
      <h3 className="text-base font-semibold">{card.title}</h3>
      <p className="text-sm text-muted">{card.blurb}</p>
      {compact ? (
        <ul className="grid gap-1">
          {card.takeaways.map((t) => (
            <li key={t} className="flex items-start gap-2 text-sm text-muted">
              <span className="mt-1.5 size-1.5 shrink-0 rounded-full bg-hint" />
              {t}
            </li>
          ))}
        </ul>
      ) : (
        <>
          <ol className="grid list-decimal gap-1 pl-5 text-sm text-fg">
            {card.steps.map((s) => (
              <li key={s}>{s}</li>
            ))}
          </ol>
          <div className="grid gap-1">
            {card.takeaways.map((t) => (
              <p key={t} className="text-sm text-muted">
                → {t}
              </p>
            ))}
          </div>
        </>
      )}
      <div>
        <Button variant="outline" size="sm" onClick={() => onPick(card.id)}>
          {compact ? 'Dieses Rezept wählen' : 'Als Regel übernehmen'}
        </Button>
      </div>
    </section>
  );
}

interface ViewProps {
  rows: TradeFeatures[];
  averages: FeatureAverages;
  applying: boolean;
  setApplying: (on: boolean) => void;
  messages: string[];
  setMessages: (lines: string[]) => void;
  picked: string | null;
  setPicked: (id: string | null) => void;
}

function AnalysisView({ rows, averages, applying, setApplying, messages, setMessages, picked, setPicked }: ViewProps) {
  const running = useDesk((s) => s.running);
  const suggestion = useDesk((s) => s.suggestion);
  const book = useDesk((s) => s.learn.bookRef);
  const [page, setPage] = useState(1);
  const [sort, setSort] = useState<SortState<AnalyzeSortKey>>(UNSORTED);

  const matches = suggestion?.matches ?? [];
  useEffect(() => {
    if (picked !== null && matches.length > 0 && !matches.some((m) => m.id === picked)) setPicked(null);
  }, [matches, picked, setPicked]);
  useEffect(() => setPage(1), [rows.length, sort.key, sort.dir]);

  const ordered = useMemo(() => orderRows(rows, sort), [rows, sort]);
  const shown = pageRows(ordered, page);
  const recipe = pickedRecipe(matches, picked);

  const apply = async () => {
    if (rows.length === 0 || !recipe) return;
    setApplying(true);
    setMessages([TESTING_LINE]);
    try {
      await new Promise((r) => setTimeout(r, PAINT_DELAY_MS));
      const outcome = await deskStore().getState().applyRecipe(recipe.id);
      if (outcome) setMessages(appliedLines(recipe, outcome));
    } catch (e) {
      setMessages([`Rezept-Test fehlgeschlagen: ${errorMessage(e) || 'unbekannter Fehler'}`]);
    } finally {
      setApplying(false);
    }
  };

  const download = async () => {
    const text = await deskStore().getState().analysisCsvText();
    if (text !== null) downloadAnalysisCsv(text);
  };

  const sortHeader = (label: string, key: AnalyzeSortKey) => (
    <SortHeader
      label={label}
      active={sort.key === key}
      dir={sort.dir}
      onClick={() => setSort((s) => stepSort(s, key))}
    />
  );

  return (
    <div className="flex flex-col gap-4" data-testid="analyze-view">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <p className="text-xs text-muted" data-testid="analyze-count">
          {rows.length} markierte Trades · Entry: MACD · RSI · VWAP · CVD · POC/VA · Fib · PA · ATR · ADX
        </p>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" size="sm" onClick={() => void download()}>
            Analyze CSV
          </Button>
          <Button size="sm" disabled={applying || running} onClick={() => void apply()}>
            {applying ? 'Rechnet …' : 'Freigeben und anwenden'}
          </Button>
        </div>
      </div>

      <LearnCards compact onPick={(id) => setPicked(id)} />

      <div className="grid grid-cols-2 gap-2 sm:grid-cols-4" data-testid="analyze-tiles">
        {averageTiles(averages).map((t) => (
          <div key={t.label} className="rounded-sm border border-border bg-bg p-2" data-slot="tile">
            <div className={small11}>{t.label}</div>
            <div className="font-mono text-sm tabular-nums">{t.value}</div>
          </div>
        ))}
      </div>

      {recipe && (
        <RecipeCard recipe={recipe} matches={matches} note={suggestion?.notes[0]} book={book} onPick={setPicked} />
      )}

      {messages.length > 0 && (
        <div className="grid gap-1 rounded-md border border-border bg-surface-2 p-3" data-testid="analyze-messages">
          {messages.map((m, i) => (
            <p key={i} className="text-sm text-muted">
              {m}
            </p>
          ))}
        </div>
      )}

      <Pager page={page} total={rows.length} onPage={setPage} />
      <div className="overflow-x-auto">
        <table className="w-full min-w-[1360px] border-collapse text-sm" data-testid="analyze-table">
          <thead>
            <tr className="border-b border-border">
              <th className={head}>Entry</th>
              <th className={head}>Side</th>
              {sortHeader('PnL', 'pnl')}
              {sortHeader('PnL %', 'pnlPct')}
              {['VWAP Δ', 'CVD', 'Zone', 'Fib', 'Pullback', 'PA', 'CP %', 'Hist', 'RSI', 'ADX', '+DI'].map((h) => (
                <th key={h} className={head}>
                  {h}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {shown.map((f) => (
              <tr key={f.id} className="border-b border-border hover:bg-surface-2/60">
                <td className={cn(cell, 'font-mono text-xs text-muted')}>{exitTimeText(f.entryTime)}</td>
                <td className={cn(cell, 'font-medium', tone(f.side === 'long'))}>{f.side.toUpperCase()}</td>
                <td className={cn(cell, 'tabular-nums', tone((f.pnl ?? 0) >= 0))}>{f.pnl === null ? '–' : pnlText(f.pnl)}</td>
                <td className={cn(cell, 'tabular-nums', tone((f.pnl ?? 0) >= 0))}>{signedPct(f.pnlPct, f.pnl)}</td>
                <td className={cn(cell, 'tabular-nums', tone((f.vwapDist ?? 0) >= 0))}>{signedPct(f.vwapDist, f.vwapDist)}</td>
                <td className={cn(cell, 'tabular-nums', tone((f.cvd ?? 0) >= (f.cvdEma ?? 0)))}>{de(f.cvd, 0)}</td>
                <td className={cell}>{zoneLabel(f.zone)}</td>
                <td className={cn(cell, 'tabular-nums')}>{fibText(f)}</td>
                <td className={cell}>{pullbackLabel(f.pullback)}</td>
                <td className={cell}>{paLabel(f.pa)}</td>
                <td className={cn(cell, 'tabular-nums')}>{de(f.compress, 0)}</td>
                <td className={cn(cell, 'tabular-nums')}>{de(f.macdHist, 1)}</td>
                <td className={cn(cell, 'tabular-nums')}>{de(f.rsi, 1)}</td>
                <td className={cn(cell, 'tabular-nums')}>{de(f.adx, 1)}</td>
                <td className={cn(cell, 'tabular-nums')}>{de(f.plusDi, 0)}</td>
              </tr>
            ))}
            <tr className="border-t border-accent/40 bg-surface-2 font-medium" data-testid="analyze-average-row">
              <td className={cn(cell, 'text-xs uppercase text-subtle')}>Ø</td>
              {averageRow(averages).map((text, i) => (
                <td key={i} className={cn(cell, 'tabular-nums', i === 0 && 'text-muted')}>
                  {text}
                </td>
              ))}
            </tr>
          </tbody>
        </table>
      </div>
      {rows.length > PAGE_ROWS && <Pager page={page} total={rows.length} onPage={setPage} />}
    </div>
  );
}

interface RecipeCardProps {
  recipe: Recipe;
  matches: Recipe[];
  note: string | undefined;
  book: { title: string; authors: string; ssrn: string; year: number };
  onPick: (id: string) => void;
}

function RecipeCard({ recipe, matches, note, book, onPick }: RecipeCardProps) {
  return (
    <section className="grid gap-2 rounded-md border border-hint/40 bg-hint/10 p-4 text-sm" data-testid="recipe-card" data-id={recipe.id}>
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <span className={small11}>{recipeKicker(recipe, book)}</span>
        <span className="text-[11px] text-muted">{recipeFit(recipe, book)}</span>
      </div>
      <div>
        <span className="font-medium text-fg">
          {recipe.section} {recipe.title}
        </span>
        <span className="text-muted"> · Gl. {recipe.eq}</span>
      </div>
      <pre className="whitespace-pre-wrap font-mono text-xs">{recipe.formula}</pre>
      <p className="text-fg">{recipe.why}</p>
      {note && <p className="text-muted">{note}</p>}
      <p className="font-mono text-xs text-muted" data-testid="recipe-patch">
        {patchSummary(recipe.patch)}
      </p>
      {matches.length > 0 && (
        <div className="grid gap-2">
          <div className={small11}>Rezepte</div>
          <div className="flex flex-wrap gap-2">
            {matches.slice(0, 6).map((m) => (
              <Button key={m.id} size="sm" variant={m.id === recipe.id ? 'default' : 'outline'} onClick={() => onPick(m.id)}>
                {m.section} {m.title}
              </Button>
            ))}
          </div>
        </div>
      )}
    </section>
  );
}
