// Trade analysis of the marked trades: their entry context and the recipe matching for the current
// configuration (kept current as marks, results and the configuration change), the learn cards,
// and applying a learn card or a tested recipe.
import { analysisEngine, type LearnCards, type MarkAnalysis, type MarkSuggestion, type RecipeTestOutcome } from '../../../engine/analysis';
import type { Trade } from '../../../engine/types';
import type { DeskSlice } from '../kit';

export interface AnalysisSlice {
  /** Entry context of the marked trades of the current result; null while none is marked. */
  analysis: MarkAnalysis | null;
  /** Recipes ranked for `analysis` and the current configuration; null while none is marked. */
  suggestion: MarkSuggestion | null;
  /** The learn cards and the book the recipes cite. */
  learn: LearnCards;
  /** "Als Regel übernehmen": the card's rule set through `setCfg`; no run follows. */
  applyLearnCard(id: string): void;
  /**
   * "Freigeben und anwenden": tests the picked recipe (else the best match) and the next matches on
   * the run's bars, takes the best configuration through `setCfg` and runs it. Null when nothing
   * is marked.
   */
  applyRecipe(picked: string | null): Promise<RecipeTestOutcome | null>;
  /** The analysis CSV text of the marked trades (without byte-order mark); null while none is marked. */
  analysisCsvText(): Promise<string | null>;
}

/** The marked trades of a result, in its order; marks of trades it no longer holds are ignored. */
export function markedTrades(trades: readonly Trade[], selected: readonly string[]): Trade[] {
  if (selected.length === 0) return [];
  const marked = new Set(selected);
  return trades.filter((t) => marked.has(t.id));
}

export const analysisSlice: DeskSlice<AnalysisSlice> = (kit) => (set, get, api) => {
  const core = analysisEngine(kit.engine);
  // Answers arrive asynchronously; only the newest request of each kind may publish.
  let featuresToken = 0;
  let suggestionToken = 0;

  const refreshSuggestion = async () => {
    const token = ++suggestionToken;
    const { analysis, cfg } = get();
    if (!analysis || analysis.features.length === 0) {
      if (get().suggestion !== null) set({ suggestion: null });
      return;
    }
    try {
      const suggestion = await core.suggest(analysis.features, cfg);
      if (token === suggestionToken) set({ suggestion });
    } catch {
      if (token === suggestionToken) set({ suggestion: null });
    }
  };

  const refreshFeatures = async () => {
    const token = ++featuresToken;
    const { result, selected, bars } = get();
    const trades = markedTrades(result?.trades ?? [], selected);
    if (trades.length === 0) {
      if (get().analysis !== null) set({ analysis: null });
      void refreshSuggestion();
      return;
    }
    try {
      const analysis = await core.features(bars, trades);
      if (token !== featuresToken) return;
      set({ analysis });
    } catch {
      if (token !== featuresToken) return;
      set({ analysis: null });
    }
    void refreshSuggestion();
  };

  api.subscribe((s, prev) => {
    if (s.result !== prev.result || s.selected !== prev.selected || s.bars !== prev.bars) void refreshFeatures();
    else if (s.cfg !== prev.cfg) void refreshSuggestion();
  });

  return {
    analysis: null,
    suggestion: null,
    learn: kit.rules.learnCards(),

    applyLearnCard(id: string) {
      const patch = kit.rules.learnRecipePatch(id);
      if (Object.keys(patch).length > 0) get().setCfg(patch);
    },

    async applyRecipe(picked: string | null) {
      const { analysis, suggestion, bars, cfg, sampleStart } = get();
      if (!analysis || analysis.features.length === 0 || !suggestion || suggestion.matches.length === 0) return null;
      const outcome = await core.testRecipes(bars, cfg, suggestion.matches, picked, sampleStart);
      get().setCfg(outcome.cfg);
      get().run(true);
      return outcome;
    },

    async analysisCsvText() {
      const { analysis } = get();
      return analysis && analysis.features.length > 0 ? core.csv(analysis) : null;
    },
  };
};
