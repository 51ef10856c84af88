// The price chart of the result tab: its data for the shown result (fetched from the engine worker
// as typed columns after each run) and the trade it centres on, shared with the trade log.
import type { PriceChartData } from '../../../engine/priceChart';
import type { DeskSlice } from '../kit';
import { afterEachResult } from './afterRun';

export interface PriceChartSlice {
  priceChart: PriceChartData | null;
  /** Why the chart has no data (German), or null. */
  priceChartError: string | null;
  /** The trade the chart centres on and the trade log highlights (an id of the result's trades). */
  focusedTrade: string | null;
  /** Focuses a trade; `show` also switches to the result tab, where the chart is. */
  focusTrade(id: string | null, show?: boolean): void;
}

const CHART_FAILED = 'Kursdaten für den Chart nicht verfügbar.';

export const priceChartSlice: DeskSlice<PriceChartSlice> = (kit) => (set, _get, api) => {
  afterEachResult(api, (result, state, isShown) => {
    set({ priceChart: null, priceChartError: null, focusedTrade: null });
    if (!result) return;
    performance.mark('lodrin-price-chart-requested');
    kit.engine.priceChart(state.bars, state.cfg, result.trades).then(
      (priceChart) => {
        performance.mark('lodrin-price-chart-data');
        if (isShown()) set({ priceChart });
      },
      () => isShown() && set({ priceChartError: CHART_FAILED }),
    );
  });

  return {
    priceChart: null,
    priceChartError: null,
    focusedTrade: null,
    focusTrade: (id, show = false) => set({ focusedTrade: id, ...(show ? { mobileTab: 'charts' as const } : {}) }),
  };
};
