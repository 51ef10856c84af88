export type SortDir = 'asc' | 'desc';
export interface SortState<K extends string = string> {
  key: K | null;
  dir: SortDir;
}

export const UNSORTED: SortState<never> = { key: null, dir: 'desc' };

/** One click on column `key`: a column cycles descending → ascending → unsorted. */
export function stepSort<K extends string>(state: SortState<K>, key: K): SortState<K> {
  if (state.key === key) {
    return state.dir === 'desc' ? { key, dir: 'asc' } : { key: null, dir: 'desc' };
  }
  return { key, dir: 'desc' };
}
