import { createStore, type StoreApi } from 'zustand/vanilla';
import { deskKit, type DeskSlice, type KitDeps } from './kit';
import { deskSlices, type DeskStore } from './slices';

export interface DeskDeps<X extends object = object> extends KitDeps {
  /** Actions of later tools or tests, as one more slice on the same kit. */
  extend?: DeskSlice<X, DeskStore & X>;
}

export type DeskStoreApi<X extends object = object> = StoreApi<DeskStore & X> & {
  /** The current run token (for tests). */
  runToken(): number;
};

/** The desk's one store: every slice of ./slices on one kit, plus the optional extension. */
export function createDeskStore<X extends object = object>(deps: DeskDeps<X>): DeskStoreApi<X> {
  let runToken = () => 0;
  const store = createStore<DeskStore & X>()((set, get, api) => {
    // To the desk's own slices the store is a DeskStore; the extension's fields are its own.
    const desk = api as unknown as StoreApi<DeskStore>;
    const kit = deskKit(deps, desk.setState, desk.getState);
    runToken = () => kit.counters.run;
    // Without an extension the source is undefined, which Object.assign skips.
    return Object.assign(deskSlices(kit)(desk.setState, desk.getState, desk), deps.extend?.(kit)(set, get, api));
  });
  return Object.assign(store, { runToken: () => runToken() });
}
