// Speed report for the WebAssembly engine, run by hand after `make` (`npm run bench` in web/):
//  - runBacktest of the base configuration on the full 5-minute series in WebAssembly under Node
//    and in headless Chromium (engine worker), against native (Google Benchmark) in the same run;
//  - time from page load to a usable store;
//  - the worker's download, decompression and decoding of both intraday files.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium } from './chromium.mjs';
import { loadNodeEngine, root, web } from './node-engine.mjs';
import { serveDist } from './serve-dist.mjs';

const REPS = Number(process.env.REPS ?? 5);

function nativeMs() {
  const out = execFileSync(
    path.join(root, 'build', 'lodrin-bench'),
    ['--benchmark_filter=^BM_Base5m/', '--benchmark_format=json'],
    { encoding: 'utf8', maxBuffer: 1 << 24 },
  );
  // The case reports aggregates of its own repetitions only.
  const median = JSON.parse(out).benchmarks.find((b) => b.aggregate_name === 'median');
  return median.real_time;
}

async function nodeWasmMs() {
  const { call, load5m } = await loadNodeEngine();
  load5m();
  const bars = call('barsForTimeframe', { timeframe: '5m' });
  const cfg = { ...call('baseConfig'), timeframe: '5m' };
  call('backtestSummary', { handle: bars.handle, cfg }); // warm-up
  const times = [];
  for (let i = 0; i < REPS; i++) {
    const t0 = performance.now();
    call('backtestSummary', { handle: bars.handle, cfg });
    times.push(performance.now() - t0);
  }
  return { ms: Math.min(...times), bars: bars.length, trades: call('backtestSummary', { handle: bars.handle, cfg }) };
}

async function chromiumFigures() {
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
      async ({ workerUrl, reps }) => {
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
        await call('timeBacktest', { handle: bars.handle, cfg, reps: 1 }); // warm-up
        const ms = Math.min(...(await call('timeBacktest', { handle: bars.handle, cfg, reps })));
        const trades = (await call('backtest', { handle: bars.handle, cfg })).nTrades;
        worker.terminate();
        return { load5m: t1 - t0, load1m: t2 - t1, timings, ms, trades };
      },
      { workerUrl: `${server.url}assets/${workerFile}`, reps: REPS },
    );
    return { readyMs, ...figures };
  } finally {
    await close();
    await server.close();
  }
}

const native = nativeMs();
const node = await nodeWasmMs();
const chrome = await chromiumFigures();
const f = (x) => x.toFixed(1);
console.log(`runBacktest(baseConfig, 5m, ${node.bars} bars), fastest of ${REPS} runs each:`);
console.log(`  native          ${f(native)} ms`);
console.log(`  wasm (Node)     ${f(node.ms)} ms   ratio ${(node.ms / native).toFixed(2)}   (${node.trades} trades)`);
console.log(`  wasm (Chromium) ${f(chrome.ms)} ms   ratio ${(chrome.ms / native).toFixed(2)}   (${chrome.trades} trades)`);
console.log(`page load → usable store: ${f(chrome.readyMs)} ms`);
for (const base of ['5m', '1m']) {
  const t = chrome.timings[base];
  console.log(
    `load${base}: ${f(chrome[`load${base}`])} ms in all — download ${f(t.download)} ms, ` +
      `gunzip ${f(t.decompress)} ms, decode ${f(t.decode)} ms (${t.bytes} bytes, ${t.bars} bars)`,
  );
}
