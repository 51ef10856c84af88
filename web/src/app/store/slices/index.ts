// The one place where the store's slices meet. Each slice is a file of its own in zustand's
// slice pattern, `(kit) => (set, get, api) => ({ ...fields, ...actions })`, typed as
// `DeskSlice<ItsSlice>`; the kit (../kit.ts) gives it the engine, the rules, storage and the run
// frame (tokens, status, publish-if-current, undo snapshot, `loadConfig`, `researchAction`).
//
// A new slice: add its file here, then one line in `DeskStore` and one in `deskSlices`.
import type { DeskSlice } from '../kit';
import type { DeskActions, DeskState } from '../types';
import { analysisSlice, type AnalysisSlice } from './analysis';
import { chatSlice, type ChatSlice } from './chat';
import { catalogSlice, type CatalogSlice } from './catalog';
import { configSlice, type ConfigSlice } from './config';
import { goalsSlice, type GoalsSlice } from './goals';
import { lookaheadSlice, type LookaheadSlice } from './lookahead';
import { marketSlice, type MarketSlice } from './market';
import { persistenceSlice, type PersistenceSlice } from './persistence';
import { pinSlice, type PinSlice } from './pin';
import { priceChartSlice, type PriceChartSlice } from './priceChart';
import { researchSlice, type ResearchSlice } from './research';
import { runSlice, type RunSlice } from './run';
import { selectionSlice, type SelectionSlice } from './selection';
import { tuningSlice, type TuningSlice } from './tuning';
import { uiSlice, type UiSlice } from './ui';

export type { ResearchJob } from './research';
export type { LookaheadCheck } from './lookahead';
export type { PinnedRun } from './pin';

export type DeskStore = ConfigSlice &
  RunSlice &
  MarketSlice &
  PersistenceSlice &
  SelectionSlice &
  UiSlice &
  ResearchSlice &
  AnalysisSlice &
  TuningSlice &
  ChatSlice &
  CatalogSlice &
  PriceChartSlice &
  LookaheadSlice &
  PinSlice &
  GoalsSlice;

/** Builds every slice of the desk on one kit; the spread is the whole store, checked as `DeskStore`. */
export const deskSlices: DeskSlice<DeskStore> = (kit) => (...a) => ({
  ...configSlice(kit)(...a),
  ...runSlice(kit)(...a),
  ...marketSlice(kit)(...a),
  ...persistenceSlice(kit)(...a),
  ...selectionSlice(kit)(...a),
  ...uiSlice(kit)(...a),
  ...researchSlice(kit)(...a),
  ...analysisSlice(kit)(...a),
  ...tuningSlice(kit)(...a),
  ...chatSlice(kit)(...a),
  ...catalogSlice(kit)(...a),
  ...priceChartSlice(kit)(...a),
  ...lookaheadSlice(kit)(...a),
  ...pinSlice(kit)(...a),
  ...goalsSlice(kit)(...a),
});

/** Compiles only while the slices together keep every stored and tested field and action name. */
export type DeskContractKept = DeskStore extends DeskState & DeskActions ? true : never;
