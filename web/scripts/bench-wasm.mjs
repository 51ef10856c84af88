// Speed report for the WebAssembly engine, run by hand after `make` (`npm run bench` in web/):
//  - runBacktest of the base configuration on the full 5-minute series in WebAssembly under Node
//    and in headless Chromium (engine worker), against native (Google Benchmark) in the same run;
//  - time from page load to a usable store;
//  - the worker's download, decompression and decoding of both intraday files.
// The engine's code is optimised only after it has run for a while (V8 starts a module on its
// baseline compiler and tiers hot functions up in the background), so the first run is reported
// apart and the figures are those of warm runs after WARM calls. Beside the wall times, the CPU
// time of the thread that ran the engine is compared: on a machine shared with builds the wall
// time mostly measures the queue for a core.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium } from './chromium.mjs';
import { loadNodeEngine, root, web } from './node-engine.mjs';
import { serveDist } from './serve-dist.mjs';

const REPS = Number(process.env.REPS ?? 10);
const WARM = Number(process.env.WARM ?? 20);
const TICKS_PER_S = 100; // USER_HZ of /proc/*/stat on Linux

function nativeMs() {
  const out = execFileSync(
    path.join(root, 'build', 'lodrin-bench'),
    ['--benchmark_filter=^BM_Base5m/', '--benchmark_format=json'],
    { encoding: 'utf8', maxBuffer: 1 << 24 },
  );
  // The case reports aggregates of its own repetitions only.
  const median = JSON.parse(out).benchmarks.find((b) => b.aggregate_name === 'median');
  return { ms: median.real_time, cpuMs: median.cpu_time };
}

// CPU ticks of every thread of the processes below `pid` (Linux /proc), keyed by pid/tid/name.
function threadTicks(pid) {
  const stat = (file) => {
    const text = fs.readFileSync(file, 'utf8');
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { name: text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')), ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
  };
  const parent = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      parent.set(Number(d), stat(`/proc/${d}/stat`).ppid);
    } catch {
      // ended meanwhile
    }
  }
  const below = (p) => {
    for (let q = p; q; q = parent.get(q)) if (q === pid) return true;
    return false;
  };
  const ticks = new Map();
  for (const p of parent.keys()) {
    if (!below(p)) continue;
    try {
      for (const t of fs.readdirSync(`/proc/${p}/task`)) {
        const s = stat(`/proc/${p}/task/${t}/stat`);
        ticks.set(`${p}/${t}/${s.name}`, s.ticks);
      }
    } catch {
      // ended meanwhile
    }
  }
  return ticks;
}

// CPU time per run of the thread that worked most between two snapshots.
function busiestThreadMs(before, after, runs) {
  let most = 0;
  for (const [k, v] of after) most = Math.max(most, v - (before.get(k) ?? 0));
  return (most * 1000) / TICKS_PER_S / runs;
}

async function nodeWasmMs() {
  const { call, load5m } = await loadNodeEngine();
  load5m();
  const bars = call('barsForTimeframe', { timeframe: '5m' });
  const cfg = { ...call('baseConfig'), timeframe: '5m' };
  const timed = () => {
    const t0 = performance.now();
    const c0 = process.cpuUsage();
    call('backtestSummary', { handle: bars.handle, cfg });
    const c = process.cpuUsage(c0);
    return { ms: performance.now() - t0, cpuMs: (c.user + c.system) / 1000 };
  };
  const first = timed().ms;
  for (let i = 1; i < WARM; i++) timed();
  const runs = Array.from({ length: REPS }, timed);
  return {
    first,
    ms: Math.min(...runs.map((r) => r.ms)),
    cpuMs: Math.min(...runs.map((r) => r.cpuMs)),
    bars: bars.length,
    trades: call('backtestSummary', { handle: bars.handle, cfg }),
  };
}

async function chromiumFigures() {
  const onLinux = fs.existsSync('/proc/self/task');
  const server = await serveDist(path.join(web, 'dist'));
  const { browser, close } = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => performance.getEntriesByName('lodrin-desk-ready').length > 0, null, {
      timeout: 60000,
    });
    const readyMs = await page.evaluate(() => performance.getEntriesByName('lodrin-desk-ready')[0].startTime);
    const workerFile = fs.readdirSync(path.join(web, 'dist', 'assets')).find((f) => f.startsWith('engine.worker-'));
    const figures = await page.evaluate(
      async ({ workerUrl, reps, warm }) => {
        const worker = new Worker(workerUrl, { type: 'module' });
        let id = 0;
        const call = (op, args = {}) =>
          new Promise((resolve, reject) => {
            const my = ++id;
            const onMessage = (e) => {
              if (e.data.id !== my) return;
              worker.removeEventListener('message', onMessage);
              if ('error' in e.data) reject(new Error(e.data.error));
              else resolve(e.data.ok);
            };
            worker.addEventListener('message', onMessage);
            worker.postMessage({ id: my, op, args });
          });
        const t0 = performance.now();
        await call('load5m');
        const t1 = performance.now();
        await call('load1m');
        const t2 = performance.now();
        const timings = await call('loadTimings');
        const bars = await call('barsForTimeframe', { timeframe: '5m' });
        const cfg = { ...(await call('baseConfig')), timeframe: '5m' };
        const [first] = await call('timeBacktest', { handle: bars.handle, cfg, reps: 1 });
        await call('timeBacktest', { handle: bars.handle, cfg, reps: warm - 1 });
        const trades = (await call('backtest', { handle: bars.handle, cfg })).nTrades;
        // The timed runs are asked for from outside, between two snapshots of the threads' CPU time.
        window.lodrinBench = { timed: () => call('timeBacktest', { handle: bars.handle, cfg, reps }), stop: () => worker.terminate() };
        return { load5m: t1 - t0, load1m: t2 - t1, timings, first, trades };
      },
      { workerUrl: `${server.url}assets/${workerFile}`, reps: REPS, warm: WARM },
    );
    const before = onLinux ? threadTicks(process.pid) : null;
    const times = await page.evaluate(() => window.lodrinBench.timed());
    const cpuMs = onLinux ? busiestThreadMs(before, threadTicks(process.pid), REPS) : NaN;
    await page.evaluate(() => window.lodrinBench.stop());
    return { readyMs, ...figures, ms: Math.min(...times), cpuMs };
  } finally {
    await close();
    await server.close();
  }
}

const native = nativeMs();
const node = await nodeWasmMs();
const chrome = await chromiumFigures();
const f = (x) => x.toFixed(1);
const r = (x, y) => (x / y).toFixed(2);
console.log(`runBacktest(baseConfig, 5m, ${node.bars} bars); native: median of 5 repetitions;`);
console.log(`WebAssembly: fastest of ${REPS} runs after ${WARM} warm-up calls (CPU in Chromium: the worker thread, mean):`);
console.log(`                  wall ms  CPU ms   ratio wall / CPU   first call ms`);
console.log(`  native          ${f(native.ms).padStart(7)}  ${f(native.cpuMs).padStart(6)}`);
for (const [name, x] of [
  ['wasm (Node)    ', node],
  ['wasm (Chromium)', chrome],
]) {
  console.log(
    `  ${name} ${f(x.ms).padStart(7)}  ${f(x.cpuMs).padStart(6)}   ${r(x.ms, native.ms)} / ${r(x.cpuMs, native.cpuMs)}` +
      `        ${f(x.first).padStart(6)}   (${x.trades} trades)`,
  );
}
console.log(`page load → usable store: ${f(chrome.readyMs)} ms`);
for (const base of ['5m', '1m']) {
  const t = chrome.timings[base];
  console.log(
    `load${base}: ${f(chrome[`load${base}`])} ms in all — download ${f(t.download)} ms, ` +
      `gunzip ${f(t.decompress)} ms, decode ${f(t.decode)} ms (${t.bytes} bytes, ${t.bars} bars)`,
  );
}
