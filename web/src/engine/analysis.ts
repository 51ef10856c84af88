// Typed face of the trade-analysis operations of the core (entry context of marked trades, recipe
// matching and testing, the analysis CSV, the learn cards). Every rule lives in C++.
import type { EngineClient } from './client';
import type { BarsInfo, StrategyConfig, Trade } from './types';

/** Indicator context of one marked trade at its entry bar; a reading without a value is null. */
export interface TradeFeatures {
  id: string;
  side: 'long' | 'short';
  entryTime: number;
  entry: number | null;
  pnl: number | null;
  /** Price move in the trade's favour, percent. */
  pnlPct: number | null;
  macd: number | null;
  macdSignal: number | null;
  macdHist: number | null;
  rsi: number | null;
  volume: number | null;
  atr: number | null;
  atrPct: number | null;
  adx: number | null;
  plusDi: number | null;
  minusDi: number | null;
  vwap: number | null;
  vwapDist: number | null;
  cvd: number | null;
  cvdEma: number | null;
  poc: number | null;
  vah: number | null;
  val: number | null;
  zone: 'vah' | 'val' | 'va' | string;
  fib: number | null;
  fibMark: number | null;
  pullback: 'weak' | 'normal' | 'stronger' | 'strong' | string;
  ema9Dist: number | null;
  pa: 'qm' | 'fake' | 'flip' | string;
  paDist: number | null;
  compress: number | null;
}

/** Means and shares (fractions) over the marked trades. */
export interface FeatureAverages {
  n: number;
  macd: number | null;
  macdSignal: number | null;
  macdHist: number | null;
  rsi: number | null;
  volume: number | null;
  atr: number | null;
  atrPct: number | null;
  adx: number | null;
  plusDi: number | null;
  minusDi: number | null;
  vwapDist: number | null;
  cvd: number | null;
  compress: number | null;
  fib: number | null;
  aboveVwap: number | null;
  inVa: number | null;
  brokeVa: number | null;
  golden: number | null;
  aboveEma9: number | null;
  qmShare: number | null;
  fakeShare: number | null;
  flipShare: number | null;
}

export interface MarkAnalysis {
  features: TradeFeatures[];
  /** Null without marked trades. */
  averages: FeatureAverages | null;
}

export interface Recipe {
  id: string;
  section: string;
  title: string;
  family: string;
  formula: string;
  eq: string;
  score: number;
  why: string;
  patch: Partial<StrategyConfig>;
}

export interface MarkSuggestion {
  notes: string[];
  /** All fourteen recipes, best first; empty without marks. */
  matches: Recipe[];
}

export interface RecipeTestOutcome {
  cfg: StrategyConfig;
  nTrades: number;
  nWins: number;
  final: number | null;
  tested: number;
}

export interface LearnRecipe {
  id: string;
  kicker: string;
  title: string;
  blurb: string;
  steps: string[];
  takeaways: string[];
}

export interface BookRef {
  title: string;
  authors: string;
  year: number;
  ssrn: string;
}

export interface LearnCards {
  cards: LearnRecipe[];
  bookRef: BookRef;
}

/** The worker operations the host passes straight to the core (the learn cards are answered by the main thread's rules). */
export const ANALYSIS_OPS = ['analysisFeatures', 'suggestFromMarks', 'analysisCsv', 'testRecipes'] as const;

export function analysisEngine(engine: EngineClient) {
  return {
    features: (bars: BarsInfo, trades: readonly Trade[]) =>
      engine.raw<MarkAnalysis>('analysisFeatures', { handle: bars.handle, trades }),
    suggest: (features: readonly TradeFeatures[], cfg: StrategyConfig) =>
      engine.raw<MarkSuggestion>('suggestFromMarks', { features, cfg }),
    csv: (analysis: MarkAnalysis) =>
      engine.raw<string>('analysisCsv', { features: analysis.features, averages: analysis.averages }),
    /**
     * Tests the picked recipe (else the best match) and the next matches, three in all, trading from
     * `from` (the window's first tradable time) as the run on these bars does.
     */
    testRecipes: (bars: BarsInfo, cfg: StrategyConfig, matches: readonly Recipe[], picked: string | null, from?: number) =>
      engine.raw<RecipeTestOutcome>('testRecipes', {
        handle: bars.handle,
        cfg,
        matches: matches.map((m) => ({ id: m.id, patch: m.patch })),
        picked: picked ?? '',
        from,
      }),
  };
}

export type AnalysisEngine = ReturnType<typeof analysisEngine>;
