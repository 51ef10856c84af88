// Work that follows every new result (the price chart's data, the lookahead check): a listener
// called once per published result, with a test that tells whether that result is still shown.
import type { StoreApi } from 'zustand/vanilla';
import type { BacktestResult } from '../../../engine/types';
import type { DeskStore } from './index';

export function afterEachResult(
  api: Pick<StoreApi<DeskStore>, 'subscribe' | 'getState'>,
  listener: (result: BacktestResult | null, state: DeskStore, isShown: () => boolean) => void,
): void {
  api.subscribe((state, previous) => {
    if (state.result === previous.result) return;
    const result = state.result;
    listener(result, state, () => api.getState().result === result);
  });
}
