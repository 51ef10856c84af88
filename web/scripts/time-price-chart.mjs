// Timing of the result tab's extras in the built app in headless Chromium, run by hand after `make`:
//  - first paint of the price chart after a run's result is published (the result column's DOM
//    commit), for 4h and for 1m over the whole 1-minute series, several times each; with --trace
//    also the page thread's CPU time in that span (a Chromium trace), which the machine's load
//    does not inflate;
//  - the long tasks of the page from the publication to one second after the paint;
//  - browsing the 1-minute run back to its first bar with the mouse wheel (zoomed out as far as
//    the chart goes): each hand-over of bars to the chart (its window moving) and the longest task;
//  - the lookahead verdict after the publication (an upper bound: the check starts before it).
//   node scripts/time-price-chart.mjs [--reps N] [--dist DIR] [--trace] [--shots DIR]
// Wall times on a shared machine carry its load; the script prints the load average beside them.
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './chromium.mjs';
import { serveDist } from './serve-dist.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const reps = Number(arg('--reps', '5'));
const shots = arg('--shots', null);
const trace = process.argv.includes('--trace');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (xs) => `median ${median(xs).toFixed(0)} ms  [${xs.map((x) => x.toFixed(0)).join(', ')}]`;
const load = () => `load ${os.loadavg()[0].toFixed(1)}`;

/** CPU time (ms) of the page's main thread between two user-timing marks of a Chromium trace. */
function mainThreadCpu(events, from, to) {
  const at = (name) => events.find((e) => e.name === name && e.ph === 'R')?.ts ?? events.find((e) => e.name === name)?.ts;
  const t0 = at(from);
  const t1 = at(to);
  const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain' && events.some((x) => x.pid === e.pid && x.name === from));
  if (!main || t0 === undefined || t1 === undefined) return NaN;
  let cpu = 0;
  for (const e of events) {
    if (e.pid !== main.pid || e.tid !== main.tid || e.ph !== 'X' || e.name !== 'ThreadControllerImpl::RunTask') continue;
    const end = e.ts + e.dur;
    if (end <= t0 || e.ts >= t1) continue;
    // A task cut by the span counts by the share of it inside.
    cpu += ((e.tdur ?? e.dur) * (Math.min(end, t1) - Math.max(e.ts, t0))) / e.dur;
  }
  return cpu / 1000;
}

const server = await serveDist(arg('--dist', path.join(web, 'dist')));
const { browser, close } = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.addInitScript(() => {
    // The moment each result is published (the result column stops being busy).
    window.__published = [];
    new MutationObserver((records) => {
      for (const r of records)
        if (r.target.id === 'desk-ergebnis' && r.target.getAttribute('aria-busy') !== 'true') {
          window.__published.push(performance.now());
          performance.mark('lodrin-published');
        }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  });
  await page.goto(server.url);
  await page.getByRole('button', { name: 'Backtest starten' }).waitFor();

  const timeRun = async (label) => {
    const paints = [];
    const cpus = [];
    const longest = [];
    const checks = [];
    for (let i = 0; i < reps; i++) {
      await page.evaluate(() => {
        performance.clearMarks();
        performance.clearMeasures();
        window.__published = [];
        window.__longTasks = [];
      });
      if (trace) await browser.startTracing(page, { categories: ['toplevel', 'blink.user_timing', 'devtools.timeline'] });
      await page.getByRole('button', { name: 'Backtest starten' }).click();
      await page.waitForFunction(() => performance.getEntriesByName('lodrin-price-chart-painted').length > 0, null, { timeout: 300_000 });
      await page.waitForTimeout(1000);
      if (trace) {
        const { traceEvents } = JSON.parse((await browser.stopTracing()).toString());
        cpus.push(mainThreadCpu(traceEvents, 'lodrin-published', 'lodrin-price-chart-painted'));
      }
      const got = await page.evaluate(() => {
        const published = window.__published.at(-1);
        const painted = performance.getEntriesByName('lodrin-price-chart-painted')[0].startTime;
        const tasks = window.__longTasks.filter((t) => t.start + t.duration > published && t.start < painted + 1000);
        const windows = performance.getEntriesByName('lodrin-price-chart-window').map((m) => Math.round(m.duration));
        return { paint: painted - published, longest: Math.max(0, ...tasks.map((t) => t.duration)), windows };
      });
      paints.push(got.paint);
      longest.push(got.longest);
      await page.waitForFunction(() => document.querySelector('[data-testid=lookahead-badge]')?.getAttribute('data-state') !== 'running', null, { timeout: 300_000 });
      checks.push(await page.evaluate(() => performance.now() - window.__published.at(-1)));
      console.log(`    paint ${got.paint.toFixed(0)} ms, bars handed over in ${got.windows.join(' + ')} ms, longest task ${got.longest.toFixed(0)} ms${trace ? `, page CPU ${cpus.at(-1).toFixed(0)} ms` : ''} (${load()})`);
    }
    const badge = await page.getByTestId('lookahead-badge').innerText();
    const bars = await page.getByTestId('window-bars').innerText();
    console.log(`${label}: ${bars}`);
    console.log(`  first paint of the price chart after publication: ${ms(paints)}`);
    if (trace) console.log(`  page thread CPU from publication to first paint: ${ms(cpus)}`);
    console.log(`  longest task from publication to 1 s after the paint: ${ms(longest)}`);
    console.log(`  lookahead verdict after publication (upper bound): ${ms(checks)}`);
    console.log(`  ${badge.replace(/\n/g, ' ')}`);
    if (shots) await page.getByTestId('price-chart-card').screenshot({ path: path.join(shots, `${label}.png`) });
  };

  /**
   * The 1-minute run browsed back to its first bar: zoomed out as far as the chart goes (half a pixel
   * a bar), then scrolled left with the wheel; each hand-over of bars on the way and the longest task.
   */
  const browse = async () => {
    const chart = page.getByTestId('price-chart');
    const pointAtChart = async () => {
      await chart.scrollIntoViewIfNeeded();
      const box = await chart.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    };
    await pointAtChart();
    for (let i = 0; i < 25; i++) {
      await page.mouse.wheel(0, 800);
      await page.waitForTimeout(60);
    }
    await page.waitForTimeout(500);
    // At the widest zoom the wheel may scroll the page instead.
    await pointAtChart();
    const shown = await chart.evaluate((el) => {
      const r = el.lodrinChart.chart.timeScale().getVisibleLogicalRange();
      return Math.round(r.to - r.from);
    });
    await page.evaluate(() => {
      performance.clearMeasures();
      window.__longTasks = [];
    });
    const started = Date.now();
    let steps = 0;
    const atStart = () =>
      chart.evaluate((el) => {
        const w = performance.getEntriesByName('lodrin-price-chart-window').at(-1)?.detail;
        const first = el.lodrinChart.candles.dataByIndex(0)?.time;
        return w?.from === 0 && Number(el.getAttribute('data-visible').split('-')[0]) <= first;
      });
    while (!(await atStart()) && Date.now() - started < 180_000) {
      await page.mouse.wheel(-1500, 0);
      await page.waitForTimeout(30);
      steps++;
    }
    await page.waitForTimeout(1000);
    const got = await page.evaluate(() => ({
      windows: performance.getEntriesByName('lodrin-price-chart-window').map((m) => ({ ms: m.duration, bars: m.detail.to - m.detail.from })),
      longest: Math.max(0, ...window.__longTasks.map((t) => t.duration)),
    }));
    if (got.windows.length === 0) {
      console.log(`1m browsing: no hand-over in ${steps} wheel steps (the view did not move)`);
      return;
    }
    const durations = got.windows.map((w) => w.ms);
    const bars = got.windows.map((w) => w.bars);
    console.log(
      `1m browsed back to its first bar (zoomed out to ${shown} bars in view, ${steps} wheel steps, ${((Date.now() - started) / 1000).toFixed(0)} s): ` +
        `${got.windows.length} hand-overs of ${Math.min(...bars)}–${Math.max(...bars)} bars, median ${median(durations).toFixed(0)} ms, max ${Math.max(...durations).toFixed(0)} ms; ` +
        `longest task ${got.longest.toFixed(0)} ms (${load()})`,
    );
    if (shots) await page.getByTestId('price-chart-card').screenshot({ path: path.join(shots, '1m-start.png') });
  };

  // baseConfig ("V1 EMA-Cross", 4h) from the presets, then the 1-minute maximum.
  await page.getByLabel('Timeframe').selectOption('4h');
  await timeRun('4h');
  await page.getByLabel('Timeframe').selectOption('1m');
  await page.getByTestId('window-select').getByLabel('Zeitraum').selectOption('all').catch(() => {});
  await timeRun('1m');
  await browse();
} finally {
  await close();
  await server.close();
}
