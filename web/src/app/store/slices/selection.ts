// Trades marked in the trade log (ids of the trades of `result`).
import type { DeskSlice } from '../kit';
import type { DeskActions, DeskState } from '../types';

export type SelectionSlice = Pick<DeskState, 'selected'> &
  Pick<DeskActions, 'toggleSelected' | 'selectWinners' | 'selectLosers' | 'clearSelected'>;

export const selectionSlice: DeskSlice<SelectionSlice> = () => (set, get) => ({
  selected: [],

  toggleSelected(id: string) {
    const selected = get().selected;
    set({ selected: selected.includes(id) ? selected.filter((s) => s !== id) : [...selected, id] });
  },
  selectWinners: () => set({ selected: (get().result?.trades ?? []).filter((t) => t.pnl > 0).map((t) => t.id) }),
  selectLosers: () => set({ selected: (get().result?.trades ?? []).filter((t) => !(t.pnl > 0)).map((t) => t.id) }),
  clearSelected: () => set({ selected: [] }),
});
