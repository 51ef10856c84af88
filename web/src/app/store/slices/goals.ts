// The goal searches of the experimental panel: a target win rate, target wins and losses, price
// jumps, the best setup of a timeframe, the longest win streak and the most robust walk-forward
// setup. Each is a research job of the run frame: checked first, cancellable, published only while
// current. The win-streak search publishes its own way (its locks, no walk-forward report).
import type { StrategyConfig } from '../../../engine/types';
import type { DeskSlice, FixedValues, GoalSearchArgs, GoalSearchKind } from '../kit';
import { researchJobs, type ResearchJobOptions } from '../researchJob';

export interface GoalsSlice {
  seekWinRate(): void;
  seekWinLoss(): void;
  /** Price jumps of `jump` USDC (rounded here); `fixed` holds the values the user fixed, if any. */
  seekImpulse(jump: number, fixed?: FixedValues): void;
  seekBestTf(timeframe: string): void;
  seekWinStreak(timeframe: string, ignoreLocks: boolean, sampleWindow: string, from: string, to: string): void;
  seekWalkForward(): void;
}

const german = new Intl.NumberFormat('de-DE');

export const WIN_RATE_REFUSED = 'Wunsch-WR zwischen 20 und 95 eintragen.';
export const WIN_LOSS_REFUSED = 'WINS mindestens 1, LOSS mindestens 0, zusammen mindestens 6 Trades.';
export const JUMP_REFUSED = 'Kurssprung zwischen 20 und 20 000 USDC eintragen.';

/** Whether the targets pass the win/loss search's check (after rounding). */
export function winLossTargetsValid(wins: number, losses: number): boolean {
  const w = Math.round(wins);
  const l = Math.round(losses);
  return w >= 1 && l >= 0 && w + l >= 6;
}

export const goalsSlice: DeskSlice<GoalsSlice> = (kit) => (_set, get, api) => {
  const startJob = researchJobs(kit, api);
  const windowLabel = (id: string) => kit.rules.tables().sampleWindows.find((w) => w.id === id)?.label ?? id;

  const goal = (
    kind: keyof GoalsSlice,
    search: GoalSearchKind,
    args: GoalSearchArgs,
    opts: Omit<ResearchJobOptions, 'kind' | 'search'>,
  ) => {
    const find = kit.research.goalSearch;
    if (!find) return;
    startJob({ ...opts, kind, search: (cfg, win, progress) => find(search, args, cfg, win, progress) });
  };

  return {
    seekWinRate() {
      const target = get().cfg.targetWinRate;
      goal('seekWinRate', 'winrate', { target }, {
        check: () => (target >= 20 && target <= 95 ? null : WIN_RATE_REFUSED),
        status: `Suche Setup mit ${german.format(target)} % Winrate …`,
        fallback: 'WR-Suche fehlgeschlagen',
      });
    },
    seekWinLoss() {
      const { cfg } = get();
      const wins = Math.round(cfg.targetWins);
      const losses = Math.round(cfg.targetLosses);
      goal('seekWinLoss', 'winloss', { wins, losses }, {
        check: () => (winLossTargetsValid(wins, losses) ? null : WIN_LOSS_REFUSED),
        status: `Suche Setup mit ${wins} Wins / ${losses} Losses · ${windowLabel(cfg.sampleWindow)} …`,
        fallback: 'W/L-Suche fehlgeschlagen',
      });
    },
    seekImpulse(jump, fixed) {
      const size = Math.round(jump);
      goal('seekImpulse', 'legs', { amount: size, fixed: fixed ?? {} }, {
        check: () => (size >= 20 && size <= 20000 ? null : JUMP_REFUSED),
        status: `Suche Sprünge von ${german.format(size)} USDC auf ${get().cfg.timeframe} ohne Rücksetzer/CHOCH …`,
        fallback: 'Preissprung-Suche fehlgeschlagen',
      });
    },
    seekBestTf(timeframe) {
      goal('seekBestTf', 'besttf', {}, {
        cfg: { ...get().cfg, timeframe },
        status: `Suche bestes Setup auf ${timeframe} (BOS/CHOCH/FVG/Breaker/Divergenz, Scalp/Swing) …`,
        fallback: 'Timeframe-Suche fehlgeschlagen',
      });
    },
    seekWinStreak(timeframe, ignoreLocks, sampleWindow, from, to) {
      const before = get().cfg;
      const custom = sampleWindow === 'custom';
      const start: StrategyConfig = {
        ...before,
        timeframe,
        sampleWindow,
        sampleFrom: custom && from ? from : before.sampleFrom,
        sampleTo: custom && to ? to : before.sampleTo,
      };
      goal('seekWinStreak', 'streak', { ignoreLocks }, {
        cfg: start,
        status: `Win-Streak auf ${timeframe} · ${windowLabel(sampleWindow)}: längste Gewinnserie über alle Strategien …`,
        fallback: 'Win-Streak-Suche fehlgeschlagen',
        dropWf: true,
        publishCfg: (found) =>
          ignoreLocks
            ? found
            : kit.rules.applyLocked(before, {
                ...found,
                timeframe: start.timeframe,
                sampleWindow: start.sampleWindow,
                sampleFrom: start.sampleFrom,
                sampleTo: start.sampleTo,
              }),
      });
    },
    seekWalkForward() {
      goal('seekWalkForward', 'wfsearch', {}, {
        status: 'Walk-Forward Suche: robustestes Setup über ungesehene Fenster …',
        fallback: 'Walk-Forward-Suche fehlgeschlagen',
      });
    },
  };
};
