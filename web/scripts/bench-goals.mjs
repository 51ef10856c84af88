// Speed report of the goal searches and the price-leg search in WebAssembly under Node
// (`npm run bench:goals` in web/, after `make`): each on the start record (15m, last 14,000 bars)
// and on the base record (4h, all bars), wall time and the backtests each ran. THREADS=n (n > 1)
// times the threaded core on n threads, as the research worker of an isolated page runs it.
import { loadNodeEngine } from './node-engine.mjs';

const REPS = Number(process.env.REPS ?? 3);
const THREADS = Number(process.env.THREADS ?? 1);

const { call, load5m, barBlock, callWithBars, terminate } = await loadNodeEngine({ threads: THREADS });
load5m();

const lastBars = (timeframe, count) => barBlock(call('barsForTimeframe', { timeframe }).handle, count);

const searches = [
  ['Wunsch-WR 60 %', 'winrate', { target: 60 }],
  ['W/L 30/20', 'winloss', { wins: 30, losses: 20 }],
  ['Best Timeframe', 'besttf', {}],
  ['Win-Streak', 'streak', { ignoreLocks: false }],
  ['Win-Streak ohne Schlösser', 'streak', { ignoreLocks: true }],
  ['Walk-Forward Suche', 'wfsearch', {}],
  ['Preissprung 600', 'legs', { amount: 600 }],
];
const records = [
  ['clearedConfig 15m (14.000 Kerzen)', call('clearedConfig'), lastBars('15m', 14000)],
  ['baseConfig 4h', call('baseConfig'), lastBars('4h', Infinity)],
];
const only = process.env.ONLY;

for (const [label, search, args] of searches) {
  if (only && !search.startsWith(only)) continue;
  for (const [record, cfg, bars] of records) {
    const times = [];
    const cpu = [];
    let tested = null;
    for (let i = 0; i < REPS; i++) {
      const t0 = performance.now();
      const c0 = process.cpuUsage();
      const out = callWithBars('goalSearch', { search, cfg, args }, bars);
      const used = process.cpuUsage(c0);
      times.push(performance.now() - t0);
      cpu.push((used.user + used.system) / 1000);
      tested = out.tested;
    }
    // On a shared machine the CPU time (of all threads together) is a bound of what an idle desk shows.
    console.log(
      `${label} · ${record}: ${Math.min(...cpu).toFixed(0)} ms CPU, ${Math.min(...times).toFixed(0)} ms Wand (bestes von ${REPS}), ${tested} Backtests`,
    );
  }
}
terminate();
