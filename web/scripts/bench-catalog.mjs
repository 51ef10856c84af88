// Catalog figures, run by hand after `make` (`npm run bench:catalog` in web/):
//  - building the catalog natively (Google Benchmark) and in WebAssembly (Node, and the engine
//    worker in headless Chromium), with the memory it takes in the module's heap;
//  - what embedding the vault in the module costs at start against loading it in the worker;
//  - the Strategies tab's search as the user types, per keystroke, in the page (filter + render).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium, openDesk } from './chromium.mjs';
import { gen, loadNodeEngine, root, web } from './node-engine.mjs';
import { serveDist } from './serve-dist.mjs';

const TYPED = 'bollinger breakout';
const REPS = Number(process.env.REPS ?? 5);
const f = (x) => x.toFixed(2);
const over = (xs, ms) => xs.filter((x) => x > ms).length;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The main thread's tasks in a Chromium trace, per keystroke (from one keydown to the next): their
// CPU time together and the longest one. A frame cannot be shown while a task runs, so the longest
// task is what a keystroke can delay the screen by; the sum is all it costs, later frames included.
const TRACED = ['devtools.timeline', 'disabled-by-default-devtools.timeline'];
function mainThread(trace) {
  const events = JSON.parse(trace.toString('utf8')).traceEvents;
  const mainOf = (e) => events.some((x) => x.pid === e.pid && x.tid === e.tid && x.name === 'EventDispatch');
  const main = events.find((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain' && mainOf(e));
  return events.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === 'X');
}
// The main thread's tasks of a trace: start (µs) and CPU time (ms), longest first.
const mainTasks = (trace) =>
  mainThread(trace)
    .filter((e) => e.name === 'RunTask')
    .map((t) => ({ ts: t.ts, cpu: (t.tdur ?? t.dur) / 1000 }))
    .sort((a, b) => b.cpu - a.cpu);
// Where a keystroke's main-thread time goes, by the trace's own phases (CPU, ms): script (the
// handlers and React), style recalculation, layout (forced in the key's task or in a frame) and
// paint (pre-paint, paint, layerize, commit to the compositor). Events nested in one of the same
// name (a handler dispatching an event) count once.
const PHASES = { script: ['FunctionCall'], style: ['UpdateLayoutTree'], layout: ['Layout'], paint: ['PrePaint', 'Paint', 'Layerize', 'Commit'] };
function phaseTimes(events) {
  const out = {};
  for (const [phase, names] of Object.entries(PHASES)) {
    let end = -Infinity;
    out[phase] = 0;
    for (const e of events.filter((x) => names.includes(x.name)).sort((a, b) => a.ts - b.ts)) {
      if (e.ts < end) continue;
      end = e.ts + e.dur;
      out[phase] += (e.tdur ?? e.dur) / 1000;
    }
  }
  return out;
}
function tasksPerKey(trace) {
  const own = mainThread(trace);
  const tasks = mainTasks(trace);
  const keys = own.filter((e) => e.name === 'EventDispatch' && e.args?.data?.type === 'keydown').map((e) => e.ts).sort((a, b) => a - b);
  return keys.map((from, k) => {
    const to = (keys[k + 1] ?? Infinity) - 1000;
    const cpu = tasks.filter((t) => t.ts >= from - 1000 && t.ts < to).map((t) => t.cpu);
    return { sum: cpu.reduce((a, b) => a + b, 0), longest: Math.max(0, ...cpu), phases: phaseTimes(own.filter((e) => e.ts >= from - 1000 && e.ts < to)) };
  });
}

// Long tasks and the event timing of every event of 16 ms or more (the browser's floor), from the
// event's timestamp to the next paint after its handlers.
const watchEvents = (page) =>
  page.evaluate(() => {
    window.__catalogLong = [];
    window.__catalogEvents = [];
    new PerformanceObserver((l) => window.__catalogLong.push(...l.getEntries().map((e) => ({ start: e.startTime, ms: e.duration })))).observe({ type: 'longtask', buffered: true });
    new PerformanceObserver((l) =>
      window.__catalogEvents.push(
        ...l.getEntries().map((e) => ({ name: e.name, start: e.startTime, ms: e.duration, handler: e.processingEnd - e.processingStart })),
      ),
    ).observe({ type: 'event', durationThreshold: 16, buffered: true });
  });

// TYPED typed REPS times as a user types (60 ms apart) into an input, cleared between rounds.
async function typeInto(page, input) {
  const from = await page.evaluate(() => performance.now());
  for (let r = 0; r < REPS; r++) {
    await input.fill('');
    await input.focus();
    await page.keyboard.type(TYPED, { delay: 60 });
    await page.waitForTimeout(200);
  }
  return page.evaluate(
    (from) => ({
      long: window.__catalogLong.filter((e) => e.start >= from).map((e) => e.ms),
      slow: window.__catalogEvents.filter((e) => e.start >= from && ['keydown', 'keypress', 'input', 'keyup', 'beforeinput'].includes(e.name)),
    }),
    from,
  );
}

function nativeFigures() {
  const out = execFileSync(path.join(root, 'build', 'lodrin-bench'), ['--benchmark_filter=^BM_Catalog', '--benchmark_format=json'], {
    encoding: 'utf8',
    maxBuffer: 1 << 24,
  });
  return Object.fromEntries(JSON.parse(out).benchmarks.map((b) => [b.name, { cpu: b.cpu_time, unit: b.time_unit }]));
}


async function nodeFigures() {
  const { m, call, startMs, wasmBytes } = await loadNodeEngine();
  const heap0 = call('heapInUse');
  let t = performance.now();
  const cpu0 = process.cpuUsage();
  const size = call('catalogSize');
  const buildMs = performance.now() - t;
  const cpu = process.cpuUsage(cpu0);
  const buildCpuMs = (cpu.user + cpu.system) / 1000; // all of the process's threads, the compiler's too
  const heap1 = call('heapInUse');
  t = performance.now();
  call('catalogPage', { group: 'alle', search: '', limit: 48 });
  const indexMs = performance.now() - t;
  const heap2 = call('heapInUse');
  const keys = [];
  for (let r = 0; r < REPS; r++)
    for (let i = 1; i <= TYPED.length; i++) {
      t = performance.now();
      call('catalogPage', { group: 'alle', search: TYPED.slice(0, i), limit: 48 });
      keys.push(performance.now() - t);
    }
  t = performance.now();
  const cards = call('catalogPage', { group: 'alle', search: '', limit: size.count });
  const cardsMs = performance.now() - t;
  t = performance.now();
  call('catalogPage', { group: 'alle', search: '', limit: 48 });
  const pageMs = performance.now() - t;

  // The other way: the worker fetches the table and hands its text to the module, which then
  // decodes it exactly as it decodes the embedded copy. Its extra start cost is reading the file
  // and copying it into the module's memory.
  t = performance.now();
  const text = fs.readFileSync(path.join(root, 'datasets', 'vault.json'), 'utf8');
  const n = m.lengthBytesUTF8(text) + 1;
  const p = m._malloc(n);
  m.stringToUTF8(text, p, n);
  m._free(p);
  const loadCopyMs = performance.now() - t;
  return { startMs, wasmBytes, size, buildMs, indexMs, heapCatalog: heap1 - heap0, heapIndex: heap2 - heap1, keys, cardsMs, pageMs, buildCpuMs, cardsCount: cards.cards.length, loadCopyMs };
}

async function compileInstantiate(file) {
  const bytes = fs.readFileSync(file);
  const times = [];
  for (let r = 0; r < REPS; r++) {
    const t0 = performance.now();
    await WebAssembly.compile(bytes);
    times.push(performance.now() - t0);
  }
  return median(times);
}

async function chromiumFigures() {
  // DIST: another build of the desk to measure (for before/after figures), default web/dist.
  const server = await serveDist(process.env.DIST ?? path.join(web, 'dist'));
  const { browser, close } = await launchChromium();
  try {
    const page = await openDesk(browser, server.url);
    const readyMs = await page.evaluate(() => performance.getEntriesByName('lodrin-desk-ready')[0].startTime);

    // In the engine worker: build, memory, keystrokes.
    const workerFile = fs.readdirSync(path.join(process.env.DIST ?? path.join(web, 'dist'), 'assets')).find((x) => x.startsWith('engine.worker-'));
    const worker = await page.evaluate(
      async ({ workerUrl, typed }) => {
        const w = new Worker(workerUrl, { type: 'module' });
        const answer = await new Promise((resolve, reject) => {
          w.onmessage = (e) => ('error' in e.data ? reject(new Error(e.data.error)) : resolve(e.data.ok));
          w.postMessage({ id: 1, op: 'timeCatalog', args: { typed } });
        });
        w.terminate();
        return answer;
      },
      { workerUrl: `${server.url}assets/${workerFile}`, typed: TYPED },
    );

    // In the page, watched by the browser itself: long tasks (over 50 ms) from the click on the
    // tab to its first cards, and the event timing of every keystroke (from the key press to the
    // next paint; the browser reports those of 16 ms and more).
    await watchEvents(page);
    // The main thread's CPU time (Chromium's own count), which other work on a loaded machine
    // does not inflate as it inflates wall time.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const threadMs = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value * 1000;
    const twoFrames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await twoFrames();
    const openAt = await page.evaluate(() => performance.now());
    const t0 = Date.now();
    await browser.startTracing(page, { categories: TRACED });
    const cpuOpen0 = await threadMs();
    await page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name: 'Strategies', exact: true }).click();
    await page.getByTestId('strategy-card').first().waitFor();
    await twoFrames();
    const openCpuMs = (await threadMs()) - cpuOpen0;
    const openMs = Date.now() - t0;
    await page.waitForTimeout(300);
    const openTasks = mainTasks(await browser.stopTracing());
    const openLong = await page.evaluate((from) => window.__catalogLong.filter((e) => e.start >= from).map((e) => e.ms), openAt);

    // Real keystrokes, typed as a user types (60 ms apart), the search cleared between rounds.
    const search = page.getByTestId('strategies-search');
    // Main-thread CPU per keystroke: each key pressed alone and followed by two frames; an idle
    // pair of frames is subtracted (the measuring's own share).
    const idle = [];
    for (let i = 0; i < 5; i++) {
      const a = await threadMs();
      await twoFrames();
      idle.push((await threadMs()) - a);
    }
    const idleMs = median(idle);
    const keyCpu = [];
    for (let r = 0; r < REPS; r++) {
      await search.fill('');
      await search.focus();
      await twoFrames();
      for (const ch of TYPED) {
        const a = await threadMs();
        await page.keyboard.press(ch === ' ' ? 'Space' : ch);
        await twoFrames();
        keyCpu.push((await threadMs()) - a - idleMs);
      }
    }
    const typing = await typeInto(page, search);
    const keystrokes = REPS * TYPED.length;
    // The same typing into inputs that do nothing with a key: one added to the desk, and one on
    // an empty page. What they show is the browser's own time from a key to the next frame here.
    await page.evaluate(() => {
      const bare = document.createElement('input');
      bare.id = 'bare-input';
      bare.style.cssText = 'position:fixed;left:0;bottom:0;width:200px;z-index:99';
      document.body.append(bare);
    });
    const bareDesk = await typeInto(page, page.locator('#bare-input'));
    const empty = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    await empty.setContent('<input id="bare-input">');
    await watchEvents(empty);
    const bareEmpty = await typeInto(empty, empty.locator('#bare-input'));
    await empty.close();

    // The same keystrokes under Chromium's tracing, 250 ms apart, each alone on the main thread.
    const traced = [];
    for (let r = 0; r < REPS; r++) {
      await search.fill('');
      await search.focus();
      await page.waitForTimeout(300);
      await browser.startTracing(page, { categories: TRACED });
      for (const ch of TYPED) {
        await page.keyboard.press(ch === ' ' ? 'Space' : ch);
        await page.waitForTimeout(250);
      }
      traced.push(...tasksPerKey(await browser.stopTracing()));
    }

    // Each keystroke's own work, from the input event to the laid-out matches (filter on the main
    // thread's core + React render of the cards + layout): the time runs until the list is marked
    // settled (builds that drew the matches after the typed text mark it late) and laid out.
    const keys = await page.evaluate(
      async ({ typed, reps }) => {
        const input = document.querySelector('[data-testid=strategies-search]');
        const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
        const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const matches = () => document.querySelector('[data-testid=strategies-matches]');
        const settled = () =>
          new Promise((resolve) => {
            if (!matches() || matches().dataset.settled === 'true') return resolve(); // builds that render at once
            const watch = new MutationObserver(() => {
              if (matches().dataset.settled !== 'true') return;
              watch.disconnect();
              resolve();
            });
            watch.observe(document.querySelector('[data-testid=strategies]'), { attributes: true, subtree: true, attributeFilter: ['data-settled'] });
          });
        const times = [];
        for (let r = 0; r < reps; r++) {
          for (let i = 0; i <= typed.length; i++) {
            await frame();
            const t = performance.now();
            setValue.call(input, typed.slice(0, i));
            input.dispatchEvent(new Event('input', { bubbles: true }));
            await settled();
            void document.body.offsetHeight; // layout of the new cards
            times.push(performance.now() - t);
          }
        }
        return times;
      },
      { typed: TYPED, reps: REPS },
    );
    return { readyMs, worker, openMs, openCpuMs, openLong, openTasks, keyCpu, idleMs, keystrokes, typing, bareDesk, bareEmpty, traced, keys };
  } finally {
    await close();
    await server.close();
  }
}

const native = nativeFigures();
const node = await nodeFigures();
const compileWith = await compileInstantiate(path.join(gen, 'lodrin-engine.wasm'));
const without = process.env.WASM_WITHOUT_VAULT;
const compileWithout = without && fs.existsSync(without) ? await compileInstantiate(without) : null;
const chrome = await chromiumFigures();

const nat = (name) => `${f(native[name].cpu)} ${native[name].unit}`;
console.log(`Catalog: ${node.size.count} entries (${node.size.vaultCount} from the vault)`);
console.log('native (CPU time, Google Benchmark):');
console.log(`  decode vault ${nat('BM_CatalogReadVault')} · build catalog ${nat('BM_CatalogBuild')} · search index ${nat('BM_CatalogSearchIndex')}`);
console.log(`  keystroke ${nat('BM_CatalogSearchKeystroke')} · catalogPatterns ${nat('BM_CatalogPatterns')}`);
console.log('WebAssembly under Node:');
console.log(`  module start ${f(node.startMs)} ms (${node.wasmBytes} bytes); compile ${f(compileWith)} ms` +
  (compileWithout !== null ? ` vs ${f(compileWithout)} ms without the vault (${fs.statSync(without).size} bytes)` : ''));
console.log(`  build catalog ${f(node.buildMs)} ms (process CPU ${f(node.buildCpuMs)} ms), heap +${(node.heapCatalog / 1048576).toFixed(2)} MB; search index ${f(node.indexMs)} ms, heap +${(node.heapIndex / 1048576).toFixed(2)} MB`);
console.log(`  keystroke median ${f(median(node.keys))} ms, max ${f(Math.max(...node.keys))} ms; all ${node.cardsCount} cards as JSON ${f(node.cardsMs)} ms, a page of 48 ${f(node.pageMs)} ms`);
console.log(`  loading the table in the worker instead: +${f(node.loadCopyMs)} ms read and copy before the same decode`);
console.log('Chromium:');
console.log(`  page load → usable store ${f(chrome.readyMs)} ms`);
const w = chrome.worker;
console.log(`  engine worker: build catalog ${f(w.buildMs)} ms, heap +${(w.heapCatalog / 1048576).toFixed(2)} MB; search index ${f(w.indexMs)} ms, heap +${(w.heapIndex / 1048576).toFixed(2)} MB; keystroke median ${f(median(w.keys))} ms, max ${f(Math.max(...w.keys))} ms`);
console.log(`  keystroke, main-thread CPU (key to the second frame after it): median ${f(median(chrome.keyCpu))} ms, max ${f(Math.max(...chrome.keyCpu))} ms, over 16 ms ${over(chrome.keyCpu, 16)} of ${chrome.keyCpu.length} [${chrome.keyCpu.map((x) => x.toFixed(1)).join(' ')}] (idle frames ${f(chrome.idleMs)} ms subtracted)`);
console.log(`  Strategies tab: first open ${chrome.openMs} ms wall, ${f(chrome.openCpuMs)} ms main-thread CPU, long tasks [${chrome.openLong.map((x) => x.toFixed(0)).join(', ')}] ms`);
console.log(`    its longest main-thread tasks (trace, CPU) [${chrome.openTasks.slice(0, 4).map((t) => t.cpu.toFixed(1)).join(', ')}] ms`);
const slow = chrome.typing.slow;
console.log(`  typed ${chrome.keystrokes} keystrokes: events of 16 ms or more ${slow.length} (max ${f(Math.max(0, ...slow.map((e) => e.ms)))} ms, handler max ${f(Math.max(0, ...slow.map((e) => e.handler)))} ms), long tasks [${chrome.typing.long.map((x) => x.toFixed(0)).join(', ')}] ms`);
for (const e of slow) console.log(`    ${e.name} ${e.ms} ms (handler ${f(e.handler)} ms)`);
// Key presses (keydown) that reached the screen in more than one frame, as counts per duration.
const keydowns = (t) => {
  const by = {};
  for (const e of t.slow.filter((x) => x.name === 'keydown' && x.ms > 16)) by[e.ms] = (by[e.ms] ?? 0) + 1;
  const n = Object.values(by).reduce((a, b) => a + b, 0);
  return `${n} of ${chrome.keystrokes}` + (n ? ` (${Object.entries(by).map(([ms, k]) => `${k} at ${ms} ms`).join(', ')})` : '');
};
console.log(`  key press → next paint over 16 ms (event timing, keydown): Strategies search ${keydowns(chrome.typing)}; an input without handlers in the desk ${keydowns(chrome.bareDesk)}; on an empty page ${keydowns(chrome.bareEmpty)}`);
const sums = chrome.traced.map((t) => t.sum);
const longest = chrome.traced.map((t) => t.longest);
console.log(`  keystroke, main-thread tasks (trace, key to the next key): CPU together median ${f(median(sums))} ms, max ${f(Math.max(...sums))} ms; longest task median ${f(median(longest))} ms, max ${f(Math.max(...longest))} ms, over 16 ms ${over(longest, 16)} of ${longest.length}`);
console.log(`    together [${sums.map((x) => x.toFixed(0)).join(' ')}]`);
console.log(`    longest  [${longest.map((x) => x.toFixed(0)).join(' ')}]`);
const phase = (name) => chrome.traced.map((t) => t.phases[name]);
console.log(`    by phase, median / max: ${Object.keys(PHASES).map((name) => `${name} ${f(median(phase(name)))} / ${f(Math.max(...phase(name)))}`).join(' · ')} ms`);
console.log(`  keystroke (filter + render + layout, until the matches are laid out) median ${f(median(chrome.keys))} ms, max ${f(Math.max(...chrome.keys))} ms, over 16 ms ${over(chrome.keys, 16)} of ${chrome.keys.length}`);
