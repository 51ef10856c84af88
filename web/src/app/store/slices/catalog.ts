// Taking over a strategy of the catalog (the Strategies tab's "Übernehmen").
import type { DeskSlice } from '../kit';

export interface CatalogSlice {
  /** Loads catalog entry `id` over the current capital, leverage, costs and window, under the locks, then runs. */
  loadLibrary(id: string): void;
}

export const catalogSlice: DeskSlice<CatalogSlice> = (kit) => (_set, get) => ({
  loadLibrary(id: string) {
    // An unknown id or an entry that may not be loaded gives nothing, and nothing happens.
    const next = kit.rules.catalogLoad(get().cfg, id);
    if (next) kit.loadConfig(next);
  },
});
