// Where a keystroke's frame goes after the main thread, run by hand (`npm run trace:catalog`
// in web/, DIST=dir for another build): types into the Strategies search and into an idle input
// under a trace of the compositor, raster and display threads, and reports per key press the
// browser's own latency stages (EventLatency: main frame, commit, raster until activation, draw,
// presentation), the CPU each thread spent from the key to its presentation, and how many tiles
// each frame rasterised again (software raster redraws a whole 256 px tile for any change in it).
// CSS=rules adds a style sheet before typing, to try a change of the page without a build.
import path from 'node:path';
import { launchChromium, openDesk } from './chromium.mjs';
import { web } from './node-engine.mjs';
import { serveDist } from './serve-dist.mjs';
import { threadsBetween } from './page-trace.mjs';

const TYPED = process.env.TYPED ?? 'bollinger breakout';
const REPS = Number(process.env.REPS ?? 3);
// Few categories: a heavier trace stretches the main thread's work and hides what it measures.
const CATEGORIES = (process.env.CATEGORIES ?? 'toplevel,cc,viz,benchmark,input').split(',');
const f = (x) => (x ?? 0).toFixed(1);
const median = (xs) => (xs.length ? [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] : 0);

// Async events (b/e pairs) as spans: name, start and end (µs), id and args of their begin.
function spans(events) {
  const open = new Map();
  const out = [];
  for (const e of [...events].sort((a, b) => a.ts - b.ts)) {
    if (e.ph !== 'b' && e.ph !== 'e') continue;
    const key = `${e.cat}|${e.id ?? e.id2?.local ?? e.id2?.global}|${e.name}`;
    if (e.ph === 'b') open.set(key, e);
    else if (open.has(key)) {
      const b = open.get(key);
      open.delete(key);
      out.push({ name: e.name, id: b.id ?? b.id2?.local ?? b.id2?.global, ts: b.ts, end: e.ts, args: { ...b.args, ...e.args }, pid: b.pid, tid: b.tid });
    }
  }
  return out;
}

// Each key press's EventLatency with its stages (the spans of the same id inside it), in ms.
function keyLatencies(events) {
  const all = spans(events);
  const latencies = all.filter((s) => s.name === 'EventLatency' && /KEY_PRESSED|RAW_KEY_DOWN|KEY_DOWN/i.test(JSON.stringify(s.args)));
  return latencies.map((l) => {
    const stages = {};
    for (const s of all) if (s !== l && s.id === l.id && s.ts >= l.ts && s.end <= l.end) stages[s.name] = (stages[s.name] ?? 0) + (s.end - s.ts) / 1000;
    return { ts: l.ts, end: l.end, ms: (l.end - l.ts) / 1000, stages, threads: threadsBetween(events, l.ts, l.end) };
  });
}

async function typeTraced(page, cdp, input) {
  await input.fill('');
  await input.focus();
  await page.waitForTimeout(300);
  const events = [];
  const collect = (e) => events.push(...e.value);
  cdp.on('Tracing.dataCollected', collect);
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: CATEGORIES, excludedCategories: ['*'] }, transferMode: 'ReportEvents' });
  const stop = async () => {
    const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.end');
    await done;
    cdp.off('Tracing.dataCollected', collect);
    return events;
  };
  for (let r = 0; r < REPS; r++) {
    await input.fill('');
    await page.waitForTimeout(200);
    await page.keyboard.type(TYPED, { delay: 60 });
    await page.waitForTimeout(200);
  }
  const traced = await stop();
  const keys = keyLatencies(traced);
  // All work of the typing, per key press: what the keys cost every thread, however late it ran.
  if (keys.length) keys.total = threadsBetween(traced, keys[0].ts - 1000, keys[keys.length - 1].end + 200_000).map(([t, ms]) => [t, ms / keys.length]);
  const tiles = new Map();
  for (const e of traced.filter((x) => x.name === 'RasterTask' && x.ph === 'X' && x.args?.tileData)) {
    const frame = `${e.pid}:${e.args.tileData.sourceFrameNumber}`;
    tiles.set(frame, (tiles.get(frame) ?? 0) + 1);
  }
  keys.tiles = [...tiles.values()];
  return keys;
}

function report(title, keys) {
  const slow = keys.filter((k) => k.ms > 16.7);
  console.log(`${title}: ${keys.length} key presses, ${slow.length} over 16.7 ms; total median ${f(median(keys.map((k) => k.ms)))} ms`);
  const names = [...new Set(keys.flatMap((k) => Object.keys(k.stages)))];
  for (const [label, set] of [
    ['slow', slow],
    ['fast', keys.filter((k) => k.ms <= 16.7)],
  ]) {
    if (!set.length) continue;
    console.log(`  ${label} (${set.length}), stage medians (ms):`);
    for (const n of names) {
      const xs = set.map((k) => k.stages[n] ?? 0);
      if (Math.max(...xs) >= 0.5) console.log(`    ${n.padEnd(48)} median ${f(median(xs))} max ${f(Math.max(...xs))}`);
    }
    const cpu = new Map();
    for (const k of set) for (const [t, ms] of k.threads) cpu.set(t, [...(cpu.get(t) ?? []), ms]);
    console.log('    CPU per thread from key to presentation (median over the keys, ms):');
    for (const [t, xs] of [...cpu.entries()].map(([t, xs]) => [t, [...xs, ...Array(set.length - xs.length).fill(0)]]).sort((a, b) => median(b[1]) - median(a[1])).slice(0, 10))
      console.log(`      ${t.padEnd(60)} ${f(median(xs))} (max ${f(Math.max(...xs))})`);
  }
  console.log(`  tiles rasterised per frame: median ${median(keys.tiles)}, max ${Math.max(0, ...keys.tiles)}, ${keys.tiles.reduce((a, b) => a + b, 0)} in ${keys.tiles.length} frames [${keys.tiles.join(" ")}]`);
  console.log(`  CPU per key press over the whole typing (ms): ${keys.total.slice(0, 6).map(([t, ms]) => `${t} ${f(ms)}`).join(' · ')}`);
  if (process.env.ALL) for (const k of keys) console.log(`  ${f(k.ms)} ${Object.entries(k.stages).filter(([, v]) => v >= 0.5).map(([n, v]) => `${n}=${f(v)}`).join(' ')}`);
}

const dist = process.env.DIST ?? path.join(web, 'dist');
const server = await serveDist(dist);
const { browser, close } = await launchChromium();
try {
  const page = await openDesk(browser, server.url);
  await page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name: 'Strategies', exact: true }).click();
  await page.getByTestId('strategy-card').first().waitFor();
  await page.waitForTimeout(4000); // the idle catalog build and the workers' warm-up
  if (process.env.CSS) await page.addStyleTag({ content: process.env.CSS });
  const cdp = await page.context().newCDPSession(page);
  report('Strategies search', await typeTraced(page, cdp, page.getByTestId('strategies-search')));
  await page.evaluate(() => {
    const bare = document.createElement('input');
    bare.id = 'bare-input';
    bare.style.cssText = 'position:fixed;left:0;bottom:0;width:200px;z-index:99';
    document.body.append(bare);
  });
  report('idle input', await typeTraced(page, cdp, page.locator('#bare-input')));
} finally {
  await close();
  await server.close();
}
