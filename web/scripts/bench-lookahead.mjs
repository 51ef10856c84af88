// Speed report of the result extras' engine side in WebAssembly under Node (`npm run
// bench:extras` in web/, after `make`): the lookahead check of the base record on all 4-hour bars
// (with the bar block the desk hands its worker), and the price chart's columns for a 4-hour and
// a 1-minute run. CPU time of this thread (the machine is shared), best of REPS.
import fs from 'node:fs';
import path from 'node:path';
import { gunzipSync } from 'node:zlib';
import { loadNodeEngine, root } from './node-engine.mjs';

const REPS = Number(process.env.REPS ?? 5);
const { m, call } = await loadNodeEngine();
const bytes = gunzipSync(fs.readFileSync(path.join(root, 'datasets', 'btcusdt-1m.bin.gz')));
const p = m._malloc(bytes.length);
m.HEAPU8.set(bytes, p);
m._lodrin_decode_v5m1(2, p, bytes.length);
m._free(p);

const cpuMs = (fn) => {
  let best = Infinity;
  let out;
  for (let i = 0; i < REPS; i++) {
    const t0 = process.cpuUsage();
    out = fn();
    const d = process.cpuUsage(t0);
    best = Math.min(best, (d.user + d.system) / 1000);
  }
  return [best, out];
};

const base = call('baseConfig');
const h4 = call('barsForTimeframe', { timeframe: '4h' });
const m1 = call('barsForTimeframe', { timeframe: '1m' });
const trades4h = call('backtest', { handle: h4.handle, cfg: base }).trades;
const cfg1m = { ...base, timeframe: '1m' };
const trades1m = call('backtest', { handle: m1.handle, cfg: cfg1m }).trades;

// The desk's way: the engine worker copies the bars out as one typed block, the lookahead worker
// copies it into its own module's memory and passes the address.
const [blockMs, block] = cpuMs(() => {
  const b = call('barBlock', { handle: h4.handle });
  return { length: b.length, columns: new Float64Array(m.HEAPU8.buffer, b.ptr, 7 * b.length).slice() };
});
const [checkMs, report] = cpuMs(() => {
  const p = m._malloc(block.columns.byteLength);
  new Float64Array(m.HEAPU8.buffer, p, block.columns.length).set(block.columns);
  try {
    return call('lookahead', { cfg: base, bars: { ptr: p, length: block.length } });
  } finally {
    m._free(p);
  }
});
console.log(`Lookahead baseConfig 4h (${block.length} Kerzen): ${checkMs.toFixed(0)} ms Prüfung + ${blockMs.toFixed(0)} ms Kerzenblock · ${report.cuts} Schnitte, ${report.checked} Trades, sauber: ${report.clean}`);
for (const [name, info, cfg, trades] of [['4h', h4, base, trades4h], ['1m', m1, cfg1m, trades1m]]) {
  const [ms, block] = cpuMs(() => {
    const b = call('priceChart', { handle: info.handle, cfg, trades });
    return { ...b, columns: new Float64Array(m.HEAPU8.buffer, b.ptr, b.keys.length * b.length).slice() };
  });
  console.log(`Chart-Daten ${name} (${block.length} Kerzen, ${block.keys.length - 6} Overlays, ${trades.length} Trades): ${ms.toFixed(0)} ms`);
}
