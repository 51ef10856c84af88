// Wall time of the desk's searches in headless Chromium, threaded against one thread (run by hand
// after `make`: `npm run time:threads` in web/). The built research worker (dist/) runs in a page
// of the served origin, once cross-origin isolated (the threaded core on every core) and once not
// (the plain core), on the same bars the timing scripts under Node use: Auto-Tune on the start
// record (15m, last 24,000 bars) and the base record (4h), the goal searches on the base record.
// Per origin: the first search after the worker started (the core loading, its thread workers
// started ahead) and the best of REPS later ones; the outcomes of both origins must be identical.
// Wall times on a shared machine carry its load; the script prints the load average beside them.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium } from './chromium.mjs';
import { loadNodeEngine, web } from './node-engine.mjs';
import { serveDist } from './serve-dist.mjs';

const REPS = Number(process.env.REPS ?? 3);
const dist = process.env.DIST ?? path.join(web, 'dist');
const workerFile = fs.readdirSync(path.join(dist, 'assets')).find((f) => /^research\.worker.*\.js$/.test(f));
if (!workerFile) throw new Error(`Kein Research-Worker in ${dist}/assets`);

const { call, load5m, barBlock } = await loadNodeEngine();
load5m();
const lastBars = (timeframe, count) => barBlock(call('barsForTimeframe', { timeframe }).handle, count);
const bars15m = lastBars('15m', 24000);
const bars4h = lastBars('4h', Infinity);
const cleared15m = { ...call('clearedConfig'), timeframe: '15m' };
const base = call('baseConfig');
const cases = [
  ['Auto-Tune clearedConfig 15m (24.000 Kerzen)', 'autotune', cleared15m, bars15m],
  ['Auto-Tune baseConfig 4h', 'autotune', base, bars4h],
  ['Wunsch-WR 60 % · baseConfig 4h', 'winrate', base, bars4h, { target: 60 }],
  ['Best Timeframe · baseConfig 4h', 'besttf', base, bars4h, {}],
  ['Win-Streak · baseConfig 4h', 'streak', base, bars4h, { ignoreLocks: false }],
  ['Win-Streak ohne Schlösser · baseConfig 4h', 'streak', base, bars4h, { ignoreLocks: true }],
];
const only = process.env.ONLY;

const { browser, close } = await launchChromium();
const outcomes = new Map();
try {
  for (const isolated of [true, false]) {
    const server = await serveDist(dist, { isolated });
    const page = await browser.newPage();
    // A page of the origin without the desk itself, so only the worker runs.
    await page.route('**/timing.html', (route) =>
      route.fulfill({
        contentType: 'text/html',
        headers: isolated ? { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' } : {},
        body: '<!doctype html><title>timing</title>',
      }),
    );
    await page.goto(`${server.url}timing.html`);
    const isolatedPage = await page.evaluate(() => self.crossOriginIsolated);
    await page.evaluate((url) => {
      window.__worker = new Worker(url, { type: 'module' });
      window.__search = (request) =>
        new Promise((resolve) => {
          const t0 = performance.now();
          window.__worker.onmessage = (e) => {
            if ('progress' in e.data) return;
            resolve({ ms: performance.now() - t0, reply: e.data });
          };
          window.__worker.postMessage(request);
        });
    }, `${server.url}assets/${workerFile}`);
    console.log(
      `\n${isolated ? 'Cross-origin isoliert (Threads, hardwareConcurrency ' : 'Nicht isoliert (ein Thread, hardwareConcurrency '}` +
        `${await page.evaluate(() => navigator.hardwareConcurrency)}), crossOriginIsolated=${isolatedPage}`,
    );
    let id = 0;
    let first = true;
    for (const [name, search, cfg, bars, args] of cases) {
      if (only && !search.startsWith(only)) continue;
      const request = () => ({ id: ++id, search, cfg, bars: { length: bars.length, columns: Array.from(bars.columns) }, args });
      const times = [];
      let answer = null;
      for (let i = 0; i < REPS + (first ? 1 : 0); i++) {
        const { ms, reply } = await page.evaluate(async (r) => {
          r.bars.columns = new Float64Array(r.bars.columns);
          return window.__search(r);
        }, request());
        if ('error' in reply) throw new Error(`${name}: ${reply.error}`);
        answer = JSON.stringify(reply.ok);
        if (first) {
          console.log(`  erste Suche nach dem Start des Workers (${name}): ${ms.toFixed(0)} ms`);
          first = false;
        } else times.push(ms);
      }
      const [load1] = os.loadavg();
      console.log(
        `  ${name}: ${Math.min(...times).toFixed(0)} ms Wand (bestes von ${REPS}), ${JSON.parse(answer).tested} Backtests, Last ${load1.toFixed(2)}`,
      );
      if (outcomes.has(name) && outcomes.get(name) !== answer) throw new Error(`${name}: Ergebnis mit Threads weicht ab`);
      outcomes.set(name, answer);
    }
    await page.close();
    await server.close();
  }
  console.log('\nErgebnisse mit und ohne Threads identisch.');
} finally {
  await close();
}
