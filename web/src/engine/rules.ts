import type { LearnCards } from './analysis';
import type { EngineModule } from './wasm';
import type { BarsInfo, CoreTables, LeverageInfo, StrategyConfig, TuneHintMap } from './types';

/**
 * The configuration rules the store needs synchronously, answered by a main-thread instance of
 * the core. Every rule lives in C++; this is only its typed face.
 */
export class ConfigRules {
  private tablesCache: CoreTables | null = null;

  constructor(private readonly core: EngineModule) {}

  clearedConfig(): StrategyConfig {
    return this.core.call('clearedConfig');
  }
  completeConfig(stored: unknown): StrategyConfig {
    return this.core.call('completeConfig', { cfg: stored });
  }
  applyLocked(current: StrategyConfig, next: StrategyConfig): StrategyConfig {
    return this.core.call('applyLocked', { current, next });
  }
  /** The record as the engine and the text views read it (field rules, then the stop clamp). */
  normalizeConfig(cfg: StrategyConfig): StrategyConfig {
    return this.core.call('normalizeConfig', { cfg });
  }
  /** `cfg` with a Heikin-Ashi preset applied (its patch, useHa, haPreset, the EMA fallbacks). */
  applyHaPreset(cfg: StrategyConfig, id: string): StrategyConfig {
    return this.core.call('applyHaPreset', { cfg, id });
  }
  /** Liquidation distance, its German text and the widest allowed stop for a leverage. */
  leverageInfo(leverage: number): LeverageInfo {
    return this.core.call('leverageInfo', { leverage: Number.isFinite(leverage) ? leverage : 1 });
  }
  /** Hints that follow from the configuration alone for a 5–100 USDC account. */
  smallAccountHints(cfg: StrategyConfig): TuneHintMap {
    return this.core.call('smallAccountHints', { cfg });
  }
  clampStop(cfg: StrategyConfig): StrategyConfig {
    return this.core.call('clampStop', { cfg });
  }
  defaultHtf(timeframe: string): string {
    return this.core.call('defaultHtf', { timeframe });
  }
  higherTimeframes(timeframe: string): string[] {
    return this.core.call('higherTimeframes', { timeframe });
  }
  /** "YYYY-MM-DD" of the UTC day that contains `seconds`. */
  formatDay(seconds: number): string {
    return this.core.call('formatDay', { t: seconds });
  }
  /** The built-in 4-hour series as the store starts with it. */
  base4h(): BarsInfo {
    return this.core.call('seriesInfo', { base: '4h' });
  }
  /** The learn cards of the Analyze tab and the book the recipes cite (constant). */
  learnCards(): LearnCards {
    return this.core.call('learnRecipes');
  }
  /** The rule set a learn card applies; empty for an id without one. */
  learnRecipePatch(id: string): Partial<StrategyConfig> {
    return this.core.call('learnRecipePatch', { id });
  }
  tables(): CoreTables {
    this.tablesCache ??= this.core.call<CoreTables>('tables');
    return this.tablesCache;
  }
}
