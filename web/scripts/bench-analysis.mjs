// Speed report for the trade analysis in WebAssembly under Node, run by hand after `make`
// (`node scripts/bench-analysis.mjs` in web/): the entry context of 3,000 marked trades on the
// full 5-minute series, and the recipe test behind "Freigeben und anwenden" on the desk's start
// configuration over its longest window (the test keeps at most 24,000 bars).
import { loadNodeEngine } from './node-engine.mjs';

const REPS = Number(process.env.REPS ?? 5);

const { call, load5m } = await loadNodeEngine();
// Process CPU time, not wall time: on a shared machine the wall clock measures the other load.
const cpuMs = () => {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
};
const best = (fn) => {
  fn();
  const times = [];
  for (let i = 0; i < REPS; i++) {
    const t0 = cpuMs();
    fn();
    times.push(cpuMs() - t0);
  }
  return Math.min(...times);
};

load5m();

// 3,000 marked trades spread over the 5-minute series, the last at its end.
const bars5m = call('barsForTimeframe', { timeframe: '5m' });
const step = Math.floor((bars5m.last - bars5m.first) / 300 / 3000) * 300;
const trades = Array.from({ length: 3000 }, (_, i) => {
  const t = bars5m.last - (2999 - i) * step;
  return { id: String(i), side: i % 2 ? 'short' : 'long', entryTime: t, exitTime: t + 300, entry: 0, exit: 0,
           notional: 0, margin: 0, pnl: i % 3 ? 4 : -3, rMultiple: 0, barsHeld: 1, reason: 'stop' };
});
const featuresMs = best(() => call('analysisFeatures', { handle: bars5m.handle, trades }));

// "Freigeben und anwenden" on the start configuration over the whole 15-minute history, for the
// best match and for each recipe picked first.
const cfg = { ...call('clearedConfig'), sampleWindow: 'all' };
const win = call('barsForConfig', { cfg });
const result = call('backtest', { handle: win.bars.handle, cfg, from: win.from });
const marked = result.trades.filter((t) => t.pnl > 0);
const { features } = call('analysisFeatures', { handle: win.bars.handle, trades: marked });
const { matches } = call('suggestFromMarks', { features, cfg });
const rows = matches.map((r) => {
  let outcome;
  const ms = best(() => {
    outcome = call('testRecipes', { handle: win.bars.handle, cfg, matches, picked: r.id });
  });
  return { recipe: r.id, ms: Math.round(ms), tested: outcome.tested };
});

console.log(`CPU time, best of ${REPS}`);
console.log(`Entry context, 3000 trades, ${bars5m.length} bars (5m): ${featuresMs.toFixed(1)} ms`);
console.log(`Recipe test, ${win.bars.length} bars (15m, tested on the last 24,000), ${marked.length} winners marked:`);
for (const r of rows) console.log(`  ${r.recipe.padEnd(16)} ${String(r.ms).padStart(5)} ms  ${r.tested} Tests`);
