import { useStore } from 'zustand';
import type { ConfigRules } from '../../engine/rules';
import type { DeskStoreApi } from './createDeskStore';
import type { DeskStore } from './types';

export { createDeskStore } from './createDeskStore';
export type { DeskDeps, DeskStoreApi } from './createDeskStore';
export type {
  DeskKit,
  DeskSlice,
  FixedValues,
  GoalSearchArgs,
  GoalSearchKind,
  ResearchActionOptions,
  RunFrameOptions,
  RunResearch,
  SearchOutcome,
} from './kit';
export type * from './types';

// The page's one store and the main thread's configuration rules, installed once at start-up
// (after the core module has loaded) and read by every screen.
let desk: DeskStoreApi | null = null;
let deskRules: ConfigRules | null = null;

export function installDesk(store: DeskStoreApi, rules: ConfigRules): void {
  desk = store;
  deskRules = rules;
}

export function deskStore(): DeskStoreApi {
  if (!desk) throw new Error('Der Desk ist noch nicht gestartet.');
  return desk;
}

export function coreRules(): ConfigRules {
  if (!deskRules) throw new Error('Der Desk ist noch nicht gestartet.');
  return deskRules;
}

/** One store field (or anything derived from the state) for a screen; re-renders only when it changes. */
export function useDesk<T>(selector: (state: DeskStore) => T): T {
  return useStore(deskStore(), selector);
}
