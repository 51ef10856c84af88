import type { LearnCards } from './analysis';
import { wellFormed, type CatalogPage, type CatalogSize } from './catalog';
import type { EngineModule } from './wasm';
import type { BarsInfo, CoreTables, FixedMarginFigures, LeverageInfo, StrategyConfig, StrategyTextIntro, StrategyTextResult, TuneHintMap } from './types';

/**
 * The configuration rules the store needs synchronously, answered by a main-thread instance of
 * the core. Every rule lives in C++; this is only its typed face.
 */
export class ConfigRules {
  private tablesCache: CoreTables | null = null;
  private introCache: StrategyTextIntro | null = null;
  private catalogCache: CatalogSize | null = null;
  private catalogBuilt: Promise<void> | null = null;
  /** The build's first slice until prepareCatalog runs it. */
  private catalogStart: (() => void) | null = null;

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
  /**
   * The record after one edit: the patch under the current locks (a lock the patch opens frees its
   * fields at once), the higher timeframe fixed up for a new timeframe, the stop clamped.
   */
  editConfig(cfg: StrategyConfig, patch: Partial<StrategyConfig>): StrategyConfig {
    return this.core.call('editConfig', { cfg, patch });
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
  /** Fixed-margin sizing of the configuration: whether it applies, notional, money at TP and SL. */
  fixedMargin(cfg: StrategyConfig): FixedMarginFigures {
    return this.core.call('fixedMargin', { cfg });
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
  /**
   * Open time of the last bar of the timeframe's base series as this module knows it: the built-in
   * 4-hour end, or the 5-minute or 1-minute file's own end.
   */
  dataEnd(timeframe: string): number {
    return this.core.call<number>('lastBarTime', { base: this.baseSeriesFor(timeframe) });
  }
  /** "4h", "5m" or "1m": the base series the timeframe's bars come from. */
  baseSeriesFor(timeframe: string): string {
    return this.core.call<string>('baseSeriesFor', { timeframe });
  }
  /** The built-in 4-hour series as the store starts with it. */
  base4h(): BarsInfo {
    return this.core.call('seriesInfo', { base: '4h' });
  }
  /** The chat's parser: the configuration to adopt, whether anything was recognised, the reply. */
  parseStrategyText(text: string, cfg: StrategyConfig, first: boolean): StrategyTextResult {
    return this.core.call('parseStrategyText', { text: wellFormed(text), cfg, first });
  }
  /** The chat's greeting and example prompts. */
  strategyTextIntro(): StrategyTextIntro {
    this.introCache ??= this.core.call<StrategyTextIntro>('strategyTextIntro');
    return this.introCache;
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
  /**
   * Builds the catalog in the core a slice at a time (about 8 ms each, a task of its own), so
   * that neither the page nor the first opening of the Strategies tab waits a whole build in one
   * long task. Resolves once the catalog and its search index are ready; asked again, the same promise.
   */
  prepareCatalog(): Promise<void> {
    const built = this.catalogBuild();
    const start = this.catalogStart;
    this.catalogStart = null;
    if (start) setTimeout(start, 0);
    return built;
  }
  /** Resolves once the catalog is built (the same promise as prepareCatalog), without starting the build. */
  catalogReady(): Promise<void> {
    return this.catalogBuild();
  }
  private catalogBuild(): Promise<void> {
    this.catalogBuilt ??= new Promise((resolve, reject) => {
      const slice = () => {
        try {
          const until = performance.now() + 8;
          while (!this.core.call<{ done: boolean }>('catalogPrepare', { rows: 64 }).done) {
            if (performance.now() >= until) {
              setTimeout(slice, 0);
              return;
            }
          }
          resolve();
        } catch (e) {
          reject(e);
        }
      };
      this.catalogStart = slice;
    });
    return this.catalogBuilt;
  }
  /** The catalog's counts and groups; the core builds the catalog on the first catalog call. */
  catalogSize(): CatalogSize {
    this.catalogCache ??= this.core.call<CatalogSize>('catalogSize');
    return this.catalogCache;
  }
  /**
   * The runnable entries of `group` ("alle": all) that contain `search`: their number and the
   * cards of the first `limit`, in catalog order.
   */
  catalogPage(group: string, search: string, limit: number): CatalogPage {
    return this.core.call('catalogPage', { group, search: wellFormed(search), limit });
  }
  /** The configuration that loading catalog entry `id` over `current` gives; null when there is none to load. */
  catalogLoad(current: StrategyConfig, id: string): StrategyConfig | null {
    return this.core.call('catalogLoad', { current, id });
  }
}
