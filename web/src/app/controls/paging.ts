// Long tables are shown in pages of 70 rows.
export const PAGE_ROWS = 70;

export function pageCount(rowCount: number): number {
  return Math.max(1, Math.ceil(rowCount / PAGE_ROWS));
}

/** The rows of page `page` (clamped to the existing pages). */
export function pageRows<T>(rows: readonly T[], page: number): T[] {
  const p = clampPage(page, pageCount(rows.length));
  const start = (p - 1) * PAGE_ROWS;
  return rows.slice(start, start + PAGE_ROWS);
}

export function clampPage(page: number, pages: number): number {
  return Math.min(Math.max(1, Math.floor(page) || 1), pages);
}

export type PageItem = number | 'gap';

/** Page buttons for page p of `pages`: all up to 7, otherwise first, neighbours and last with gaps. */
export function pageList(page: number, pages: number): PageItem[] {
  if (pages <= 7) return Array.from({ length: pages }, (_, i) => i + 1);
  const lo = Math.max(2, page - 1);
  const hi = Math.min(pages - 1, page + 1);
  const items: PageItem[] = [1];
  if (lo > 2) items.push('gap');
  for (let p = lo; p <= hi; p++) items.push(p);
  if (hi < pages - 1) items.push('gap');
  items.push(pages);
  return items;
}
