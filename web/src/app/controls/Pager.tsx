import { ChevronLeft, ChevronRight } from 'lucide-react';
import { cn } from './cn';
import { clampPage, pageCount, pageList, PAGE_ROWS } from './paging';

export interface PagerProps {
  page: number;
  total: number;
  onPage: (page: number) => void;
}

const groupedCount = new Intl.NumberFormat('de-DE');

export function Pager({ page, total, onPage }: PagerProps) {
  if (total <= PAGE_ROWS) return null;
  const pages = pageCount(total);
  const p = clampPage(page, pages);
  const first = (p - 1) * PAGE_ROWS + 1;
  const last = Math.min(p * PAGE_ROWS, total);
  const pageButton = 'h-8 min-w-8 rounded-sm border px-2 tabular-nums disabled:opacity-40';
  return (
    <div data-slot="pager" className="flex flex-wrap items-center justify-between gap-2 text-xs text-muted">
      <span>
        {first}–{last} von {groupedCount.format(total)}
      </span>
      <div className="flex flex-wrap items-center gap-1">
        <button
          type="button"
          aria-label="Vorherige Seite"
          disabled={p <= 1}
          onClick={() => onPage(p - 1)}
          className={cn(pageButton, 'inline-flex items-center justify-center border-border')}
        >
          <ChevronLeft className="size-4" />
        </button>
        {pageList(p, pages).map((item, i) =>
          item === 'gap' ? (
            <span key={`gap-${i}`} className="px-1 text-subtle">
              …
            </span>
          ) : (
            <button
              key={item}
              type="button"
              aria-current={item === p ? 'page' : undefined}
              onClick={() => onPage(item)}
              className={cn(
                pageButton,
                item === p ? 'border-accent/50 bg-surface-2 text-fg' : 'border-border text-muted',
              )}
            >
              {item}
            </button>
          ),
        )}
        <button
          type="button"
          aria-label="Nächste Seite"
          disabled={p >= pages}
          onClick={() => onPage(p + 1)}
          className={cn(pageButton, 'inline-flex items-center justify-center border-border')}
        >
          <ChevronRight className="size-4" />
        </button>
      </div>
    </div>
  );
}
