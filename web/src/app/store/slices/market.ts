// The market data of the desk: the live update and the start that brings back what was kept
// (lists, collapse state, live candle caches) and schedules the first, quiet update.
import type { DeskSlice } from '../kit';
import { marketActions } from '../market';
import { readKept } from '../persistence';
import type { DeskActions, DeskState } from '../types';

export type MarketSlice = Pick<DeskState, 'updating' | 'lastUpdateNote' | 'offline'> & Pick<DeskActions, 'updateMarket' | 'init'>;

export const marketSlice: DeskSlice<MarketSlice> = (kit) => (set, get) => {
  const { engine, storage } = kit;
  const market = marketActions({ get, set, engine, storage, sleep: kit.sleep, counters: kit.counters, later: kit.later });

  return {
    updating: false,
    lastUpdateNote: null,
    offline: null,
    updateMarket: market.updateMarket,

    init() {
      // Restores what the user kept at once, not after the worker's answers: an edit meanwhile
      // would start from empty lists and then be overwritten by the late read. Any failure
      // leaves the initial state, without a message.
      set(readKept(storage, kit.rules));
      void (async () => {
        try {
          await market.restoreLiveCaches();
          const bars = await engine.base4h();
          set({ bars, sampleStart: bars.first, sampleEnd: bars.last });
        } catch {
          /* reading back never fails visibly */
        }
      })();
      market.scheduleFirstUpdate();
    },
  };
};
