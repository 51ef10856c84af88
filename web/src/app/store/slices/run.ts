// The outcome of the last run and the two actions that compute one in the run frame: the plain
// backtest and Monte Carlo.
import { errorMessage } from '../../../engine/host';
import type { DeskSlice } from '../kit';
import { MC_PATHS_RUN, RunFailure } from '../kit';
import type { DeskActions, DeskState } from '../types';

export type RunSlice = Pick<
  DeskState,
  'bars' | 'result' | 'running' | 'status' | 'error' | 'tuneSummary' | 'wf' | 'mc' | 'sampleStart' | 'sampleEnd'
> &
  Pick<DeskActions, 'run' | 'runMonteCarlo'>;

export const MIN_RUN_BARS = 20;
export const MC_PATHS_ACTION = 4000;
const TOO_FEW_BARS = 'Zeitraum zu kurz — weniger als 20 Kerzen.';
const TOO_FEW_TRADES = 'Zu wenig Trades für Monte Carlo (mindestens 6).';

function runStatus(timeframe: string): string {
  if (timeframe === '1m') return '1-Minuten-Daten …';
  if (timeframe === '5m' || timeframe === '15m') return 'Intraday-Backtest …';
  return 'Backtest …';
}

export const runSlice: DeskSlice<RunSlice> = (kit) => (set, get) => {
  const { rules, engine, research } = kit;
  const base = rules.base4h();

  return {
    bars: base,
    result: null,
    running: false,
    status: null,
    error: null,
    tuneSummary: null,
    wf: null,
    mc: null,
    sampleStart: base.first,
    sampleEnd: base.last,

    run(switchTab = true) {
      const startCfg = { ...get().cfg };
      void kit.runFrame({
        status: runStatus(startCfg.timeframe),
        start: switchTab ? { mobileTab: 'charts' } : undefined,
        cfg: startCfg,
        fallback: 'Backtest fehlgeschlagen',
        compute: async (win, isCurrent) => {
          if (win.bars.length < MIN_RUN_BARS) throw new RunFailure(TOO_FEW_BARS);
          set({ status: 'Backtest …' });
          let cfg = startCfg;
          let result = await engine.backtest(win.bars, cfg, win.from);
          if (!isCurrent()) return null;
          let summary: string | null = null;
          if (result.nTrades === 0 && research.zeroTradeSearch) {
            set({ status: '0 Trades — suche kleinste Werte …' });
            const outcome = await research.zeroTradeSearch(startCfg, win);
            if (!isCurrent()) return null;
            if (outcome) {
              summary = outcome.summary;
              if (outcome.result.nTrades > 0) {
                cfg = rules.applyLocked(startCfg, outcome.cfg);
                result = outcome.result;
              }
            }
          }
          const tuneHints = research.computeTuneHints ? await research.computeTuneHints(cfg, win) : {};
          const mc = await engine.monteCarlo(cfg, result, MC_PATHS_RUN);
          return {
            cfg,
            bars: win.bars,
            result,
            tuneHints,
            tuneSummary: summary ?? get().tuneSummary,
            wf: null,
            mc,
            sampleStart: win.from,
            sampleEnd: win.to,
            selected: [],
            ...(switchTab ? { mobileTab: 'charts' as const } : {}),
          };
        },
      });
    },

    runMonteCarlo() {
      const { result, cfg } = get();
      if (result && result.trades.length >= 6) {
        // Enough trades: no run frame, no token, the report at once.
        void (async () => {
          try {
            const mc = await engine.monteCarlo(cfg, result, MC_PATHS_ACTION);
            if (mc) {
              set({ mc, mobileTab: 'charts', tuneSummary: `${mc.blurb} 4000 Pfade, Bootstrap + Reihenfolge.`, error: null });
            } else {
              set({ mc: null, mobileTab: 'charts', error: TOO_FEW_TRADES });
            }
          } catch (e) {
            set({ mc: null, mobileTab: 'charts', error: errorMessage(e) || 'Monte Carlo fehlgeschlagen' });
          }
        })();
        return;
      }
      const startCfg = { ...cfg };
      void kit.runFrame({
        status: 'Backtest, danach Monte Carlo …',
        cfg: startCfg,
        fallback: 'Monte Carlo fehlgeschlagen',
        compute: async (win, isCurrent) => {
          const res = await engine.backtest(win.bars, startCfg, win.from);
          if (!isCurrent()) return null;
          const mc = await engine.monteCarlo(startCfg, res, MC_PATHS_ACTION);
          return {
            bars: win.bars,
            result: res,
            mc,
            wf: null,
            tuneSummary: mc ? mc.blurb : 'Weniger als 6 Trades — Monte Carlo braucht eine Stichprobe.',
            sampleStart: win.from,
            sampleEnd: win.to,
            mobileTab: 'charts',
            selected: [],
            error: null,
          };
        },
      });
    },
  };
};
