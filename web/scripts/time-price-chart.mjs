// Timing of the result tab's extras in the built app (dist/) in headless Chromium: first paint of
// the price chart after a run's result is published (4h, and 1m over the whole 1-minute series),
// and the lookahead check of the run after it, each several times; prints medians.
//   node scripts/time-price-chart.mjs [--reps N] [--shots DIR]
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
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await serveDist(path.join(web, 'dist'));
const { browser, close } = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.addInitScript(() => {
    // The moment each result is published (the result column stops being busy).
    window.__published = [];
    new MutationObserver((records) => {
      for (const r of records)
        if (r.target.id === 'desk-ergebnis' && r.target.getAttribute('aria-busy') !== 'true') window.__published.push(performance.now());
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
  });
  await page.goto(server.url);
  await page.getByRole('button', { name: 'Backtest starten' }).waitFor();

  const timeRun = async (label) => {
    const paints = [];
    const checks = [];
    for (let i = 0; i < reps; i++) {
      await page.evaluate(() => {
        performance.clearMarks('lodrin-price-chart-painted');
        window.__published = [];
      });
      await page.getByRole('button', { name: 'Backtest starten' }).click();
      await page.waitForFunction(() => performance.getEntriesByName('lodrin-price-chart-painted').length > 0, null, { timeout: 120_000 });
      const paint = await page.evaluate(() => {
        const published = window.__published.at(-1);
        return performance.getEntriesByName('lodrin-price-chart-painted')[0].startTime - published;
      });
      const started = Date.now();
      await page.waitForFunction(() => document.querySelector('[data-testid=lookahead-badge]')?.getAttribute('data-state') !== 'running', null, { timeout: 120_000 });
      const check = await page.evaluate(() => {
        const published = window.__published.at(-1);
        return performance.now() - published;
      });
      const marks = await page.evaluate(() =>
        Object.fromEntries(
          ['lodrin-price-chart-requested', 'lodrin-price-chart-data', 'lodrin-price-chart-painted', 'lodrin-lookahead-started', 'lodrin-lookahead-done'].map(
            (n) => [n.replace('lodrin-', ''), Math.round((performance.getEntriesByName(n).at(-1)?.startTime ?? NaN) - window.__published.at(-1))],
          ),
        ),
      );
      console.log('   ', JSON.stringify(marks));
      paints.push(paint);
      checks.push(check);
      void started;
    }
    const badge = await page.getByTestId('lookahead-badge').innerText();
    const bars = await page.getByTestId('window-bars').innerText();
    console.log(`${label}: ${bars}`);
    console.log(`  first paint of the price chart after publication: median ${median(paints).toFixed(0)} ms  [${paints.map((x) => x.toFixed(0)).join(', ')}]`);
    console.log(`  lookahead verdict after publication (upper bound): median ${median(checks).toFixed(0)} ms  [${checks.map((x) => x.toFixed(0)).join(', ')}]`);
    console.log(`  ${badge.replace(/\n/g, ' ')}`);
    if (shots) await page.getByTestId('result-overview').screenshot({ path: path.join(shots, `${label}.png`) });
  };

  // baseConfig ("V1 EMA-Cross", 4h) from the presets, then the 1-minute maximum.
  await page.getByLabel('Timeframe').selectOption('4h');
  await timeRun('4h');
  await page.getByLabel('Timeframe').selectOption('1m');
  await page.getByTestId('window-select').getByLabel('Zeitraum').selectOption('all').catch(() => {});
  await timeRun('1m');
} finally {
  await close();
  await server.close();
}
