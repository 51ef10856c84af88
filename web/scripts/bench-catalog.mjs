// Catalog figures, run by hand after `make` (`npm run bench:catalog` in web/):
//  - building the catalog natively (Google Benchmark) and in WebAssembly (Node, and the engine
//    worker in headless Chromium), with the memory it takes in the module's heap;
//  - what embedding the vault in the module costs at start against loading it in the worker;
//  - the Strategies tab's search as the user types, per keystroke, in the page (filter + render).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchChromium } from './chromium.mjs';
import { serveDist } from './serve-dist.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const root = path.resolve(web, '..');
const gen = path.join(web, 'src', 'engine', 'generated');
const TYPED = 'bollinger breakout';
const REPS = Number(process.env.REPS ?? 5);
const f = (x) => x.toFixed(2);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function nativeFigures() {
  const out = execFileSync(path.join(root, 'build', 'lodrin-bench'), ['--benchmark_filter=^BM_Catalog', '--benchmark_format=json'], {
    encoding: 'utf8',
    maxBuffer: 1 << 24,
  });
  return Object.fromEntries(JSON.parse(out).benchmarks.map((b) => [b.name, { cpu: b.cpu_time, unit: b.time_unit }]));
}

async function nodeModule() {
  const create = (await import(pathToFileURL(path.join(gen, 'lodrin-engine.mjs')).href)).default;
  const bytes = fs.readFileSync(path.join(gen, 'lodrin-engine.wasm'));
  const t0 = performance.now();
  const m = await create({ wasmBinary: bytes });
  const startMs = performance.now() - t0;
  const call = (op, args = {}) => {
    const text = JSON.stringify({ op, ...args });
    const size = m.lengthBytesUTF8(text) + 1;
    const p = m._malloc(size);
    m.stringToUTF8(text, p, size);
    try {
      const reply = JSON.parse(m.UTF8ToString(m._lodrin_call(p)));
      if ('error' in reply) throw new Error(reply.error);
      return reply.ok;
    } finally {
      m._free(p);
    }
  };
  return { m, call, startMs, wasmBytes: bytes.length };
}

async function nodeFigures() {
  const { m, call, startMs, wasmBytes } = await nodeModule();
  const heap0 = call('heapInUse');
  let t = performance.now();
  const size = call('catalogSize');
  const buildMs = performance.now() - t;
  const heap1 = call('heapInUse');
  t = performance.now();
  call('catalogMatch', { group: 'alle', search: '' });
  const indexMs = performance.now() - t;
  const heap2 = call('heapInUse');
  const keys = [];
  for (let r = 0; r < REPS; r++)
    for (let i = 1; i <= TYPED.length; i++) {
      t = performance.now();
      call('catalogMatch', { group: 'alle', search: TYPED.slice(0, i) });
      keys.push(performance.now() - t);
    }
  t = performance.now();
  const cards = call('catalogCards');
  const cardsMs = performance.now() - t;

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
  return { startMs, wasmBytes, size, buildMs, indexMs, heapCatalog: heap1 - heap0, heapIndex: heap2 - heap1, keys, cardsMs, cardsCount: cards.entries.length, loadCopyMs };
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
  const server = await serveDist(path.join(web, 'dist'));
  const { browser, close } = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
    await page.goto(server.url);
    await page.waitForFunction(() => performance.getEntriesByName('lodrin-desk-ready').length > 0, null, { timeout: 60000 });
    const readyMs = await page.evaluate(() => performance.getEntriesByName('lodrin-desk-ready')[0].startTime);

    // In the engine worker: build, memory, keystrokes.
    const workerFile = fs.readdirSync(path.join(web, 'dist', 'assets')).find((x) => x.startsWith('engine.worker-'));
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

    // In the page: open the tab, then type letter by letter; each keystroke is timed from the
    // input event to the laid-out page (filter on the main thread's core instance + React render).
    const t0 = Date.now();
    await page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name: 'Strategies', exact: true }).click();
    await page.getByTestId('strategies-search').waitFor();
    const openMs = Date.now() - t0;
    const keys = await page.evaluate(
      async ({ typed, reps }) => {
        const input = document.querySelector('[data-testid=strategies-search]');
        const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
        const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const times = [];
        for (let r = 0; r < reps; r++) {
          for (let i = 0; i <= typed.length; i++) {
            await frame();
            const t = performance.now();
            setValue.call(input, typed.slice(0, i));
            input.dispatchEvent(new Event('input', { bubbles: true }));
            void document.body.offsetHeight; // layout of the new cards
            times.push(performance.now() - t);
          }
        }
        return times;
      },
      { typed: TYPED, reps: REPS },
    );
    return { readyMs, worker, openMs, keys };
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
console.log(`  build catalog ${f(node.buildMs)} ms, heap +${(node.heapCatalog / 1048576).toFixed(2)} MB; search index ${f(node.indexMs)} ms, heap +${(node.heapIndex / 1048576).toFixed(2)} MB`);
console.log(`  keystroke median ${f(median(node.keys))} ms, max ${f(Math.max(...node.keys))} ms; all cards as JSON ${f(node.cardsMs)} ms`);
console.log(`  loading the table in the worker instead: +${f(node.loadCopyMs)} ms read and copy before the same decode`);
console.log('Chromium:');
console.log(`  page load → usable store ${f(chrome.readyMs)} ms`);
const w = chrome.worker;
console.log(`  engine worker: build catalog ${f(w.buildMs)} ms, heap +${(w.heapCatalog / 1048576).toFixed(2)} MB; search index ${f(w.indexMs)} ms, heap +${(w.heapIndex / 1048576).toFixed(2)} MB; keystroke median ${f(median(w.keys))} ms, max ${f(Math.max(...w.keys))} ms`);
console.log(`  Strategies tab: first open ${chrome.openMs} ms; keystroke (filter + render) median ${f(median(chrome.keys))} ms, max ${f(Math.max(...chrome.keys))} ms over ${chrome.keys.length}`);
