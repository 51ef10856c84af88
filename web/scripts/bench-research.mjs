// Speed report of the searches in WebAssembly under Node (`npm run bench:research` in web/, after
// `make`): Auto-Tune on the start record (15m, last 24,000 bars) and on the base record (4h, all
// bars), the tuning hints, and the backtests each ran. THREADS=n (n > 1) times the threaded core
// on n threads, as the research worker of an isolated page runs it (else the plain core on one).
import { loadNodeEngine } from './node-engine.mjs';

const REPS = Number(process.env.REPS ?? 3);
const THREADS = Number(process.env.THREADS ?? 1);

const { m, call, load5m, barBlock, callWithBars, terminate } = await loadNodeEngine({ threads: THREADS });
load5m();

const lastBars = (timeframe, count) => barBlock(call('barsForTimeframe', { timeframe }).handle, count);

const cases = [
  { name: 'Auto-Tune clearedConfig 15m (24.000 Kerzen)', search: 'autotune', cfg: { ...call('clearedConfig'), timeframe: '15m' }, bars: lastBars('15m', 24000) },
  { name: 'Auto-Tune baseConfig 4h', search: 'autotune', cfg: call('baseConfig'), bars: lastBars('4h', Infinity) },
  { name: 'Tuning-Hinweise baseConfig 4h', search: 'hints', cfg: call('baseConfig'), bars: lastBars('4h', Infinity) },
];

for (const c of cases) {
  let total = 0;
  m.onSearchProgress = (done, all) => (total = Math.max(total, all));
  const times = [];
  const cpu = [];
  let tested = null;
  for (let i = 0; i < REPS; i++) {
    const t0 = performance.now();
    const c0 = process.cpuUsage();
    const out = callWithBars('research', { search: c.search, cfg: c.cfg }, c.bars);
    const used = process.cpuUsage(c0);
    times.push(performance.now() - t0);
    cpu.push((used.user + used.system) / 1000);
    tested = out?.tested ?? null;
  }
  // On a shared machine the CPU time (of all threads together) is a bound of what an idle desk shows.
  console.log(
    `${c.name}: ${Math.min(...cpu).toFixed(0)} ms CPU, ${Math.min(...times).toFixed(0)} ms Wand (bestes von ${REPS}), ${tested ?? total} Backtests, ${c.bars.length} Kerzen`,
  );
}
terminate();
