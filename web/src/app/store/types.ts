import type { BacktestResult, BarsInfo, MonteCarloResult, StrategyConfig, TuneHint } from '../../engine/types';
export type { TuneHint } from '../../engine/types';

export type MobileTab = 'setup' | 'charts' | 'trades' | 'analyze' | 'experimental' | 'text2' | 'strategies' | 'downloads';

export const MOBILE_TABS: readonly MobileTab[] = [
  'setup',
  'charts',
  'trades',
  'analyze',
  'experimental',
  'text2',
  'strategies',
  'downloads',
];

export interface SavedStrategy {
  name: string;
  cfg: StrategyConfig;
}

/** The walk-forward report of the robustness check (defined with the research tools). */
export type WalkForwardReport = Record<string, unknown>;

export type ConfigPatch = Partial<StrategyConfig>;

/** One message of the Rido2Zuzuvadi chat. */
export interface T2sMessage {
  role: 'user' | 'desk';
  text: string;
}

export interface DeskState {
  cfg: StrategyConfig;
  /** The bars of the last run (window cut with warm-up), held by the engine worker. */
  bars: BarsInfo;
  result: BacktestResult | null;
  running: boolean;
  updating: boolean;
  status: string | null;
  error: string | null;
  saved: SavedStrategy[];
  hiddenPresets: string[];
  slots: (SavedStrategy | null)[];
  tuneHints: Partial<Record<keyof StrategyConfig, TuneHint>>;
  tuneSummary: string | null;
  wf: WalkForwardReport | null;
  mc: MonteCarloResult | null;
  sampleStart: number;
  sampleEnd: number;
  lastUpdateNote: string | null;
  /** Why the last quiet market update failed ("Offline" mark); null once one succeeds. */
  offline: string | null;
  mobileTab: MobileTab;
  setupCollapsed: boolean;
  selected: string[];
  cfgPast: StrategyConfig[];
  cfgFuture: StrategyConfig[];
  /** The chat's conversation, starting with the desk's greeting; lives as long as the page. */
  t2sMsgs: T2sMessage[];
}

export interface DeskActions {
  setCfg(patch: ConfigPatch): void;
  undoCfg(): void;
  redoCfg(): void;
  loadPreset(id: string): void;
  loadSaved(name: string): void;
  loadSlot(index: number): void;
  clearFields(): void;
  init(): void;
  run(switchTab?: boolean): void;
  /** Auto-Tune ("Strategie verbessern") as a research job. */
  improve(): void;
  /** The walk-forward check ("Aktuelle Strategie prüfen") as a research job. */
  runWalkForward(): void;
  /** The live market update: quiet only with `{ quiet: true }`, otherwise loud. */
  updateMarket(options?: { quiet?: boolean }): void;
  runMonteCarlo(): void;
  saveCurrent(): void;
  saveSlot(index: number): void;
  removeSaved(name: string): void;
  hidePreset(id: string): void;
  setMobileTab(tab: MobileTab): void;
  toggleSetup(): void;
  toggleSelected(id: string): void;
  selectWinners(): void;
  selectLosers(): void;
  clearSelected(): void;
  /** Sends one chat message through the parser; a hit replaces the configuration and runs it. */
  applyT2s(text: string): void;
}

/** The whole store: the fields and actions above, laid out in slices (./slices). */
export type { DeskStore, ResearchJob } from './slices';
