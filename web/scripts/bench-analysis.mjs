// Speed report for the trade analysis in WebAssembly under Node, run by hand after `make`
// (`node scripts/bench-analysis.mjs` in web/): the entry context of 3,000 marked trades on the
// full 5-minute series, and the recipe test behind "Freigeben und anwenden" on the desk's start
// configuration over its longest window (the test keeps at most 24,000 bars).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gunzipSync } from 'node:zlib';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const root = path.resolve(web, '..');
const REPS = Number(process.env.REPS ?? 5);

const gen = path.join(web, 'src', 'engine', 'generated');
const create = (await import(pathToFileURL(path.join(gen, 'lodrin-engine.mjs')).href)).default;
const m = await create({ wasmBinary: fs.readFileSync(path.join(gen, 'lodrin-engine.wasm')) });
const answer = (ptr) => {
  const reply = JSON.parse(m.UTF8ToString(ptr));
  if ('error' in reply) throw new Error(reply.error);
  return reply.ok;
};
const call = (op, args = {}) => {
  const text = JSON.stringify({ op, ...args });
  const size = m.lengthBytesUTF8(text) + 1;
  const p = m._malloc(size);
  m.stringToUTF8(text, p, size);
  try {
    return answer(m._lodrin_call(p));
  } finally {
    m._free(p);
  }
};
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

const bytes = gunzipSync(fs.readFileSync(path.join(root, 'datasets', 'btcusdt-5m.bin.gz')));
const p = m._malloc(bytes.length);
m.HEAPU8.set(bytes, p);
answer(m._lodrin_decode_v5m1(1, p, bytes.length));
m._free(p);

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
const result = call('backtest', { handle: win.bars.handle, cfg });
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
