// Browser tests: the built app (dist/) in headless Chromium. Checks the start page, that the store
// comes up on the core, that a backtest runs in the worker and publishes, and that the window's
// thread stays free while it runs, up to the publication of its result.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './chromium.mjs';
import { serveDist } from './serve-dist.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const results = [];

async function check(name, fn) {
  try {
    await fn();
    results.push([name, true]);
    console.log(`  ✓ ${name}`);
  } catch (e) {
    results.push([name, false]);
    console.log(`  ✗ ${name}\n    ${String(e?.message ?? e).split('\n').join('\n    ')}`);
  }
}

const server = await serveDist(path.join(web, 'dist'));
const { browser, close } = await launchChromium();
try {
  const page = await browser.newPage();
  // The desk's quiet market update asks the exchanges; here nothing may leave the machine.
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.addInitScript(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
    // When a run starts (the result column turns busy) and when its result is published (busy no more).
    window.__started = [];
    window.__published = [];
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.target.id !== 'desk-ergebnis') continue;
        const busy = r.target.getAttribute('aria-busy') === 'true';
        (busy ? window.__started : window.__published).push(performance.now());
      }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
  });
  await page.goto(server.url);

  await check('start page: language, title, icon, body classes, one script and one stylesheet', async () => {
    assert.equal(await page.getAttribute('html', 'lang'), 'de');
    assert.equal(await page.title(), 'Lodrin');
    assert.equal(await page.getAttribute('link[rel=icon]', 'href'), './favicon.svg');
    assert.equal(await page.getAttribute('body', 'class'), 'bg-bg text-fg antialiased');
    assert.equal(await page.locator('script[type=module][crossorigin]').count(), 1);
    assert.equal(await page.locator('link[rel=stylesheet][crossorigin]').count(), 1);
    assert.equal(await page.locator('#root').count(), 1);
  });

  await check('the store comes up with the built-in 4-hour series', async () => {
    await page.getByRole('button', { name: 'Backtest starten' }).waitFor({ timeout: 20000 });
    const line = await page.getByTestId('market-line').innerText();
    assert.match(line, /\n\d{1,3}(\.\d{3})* × \w+ · \d{4}\.\d\d\.\d\d$/);
    assert.doesNotMatch(line, /\n0 × /);
    const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(bg, 'rgb(9, 9, 11)');
  });

  await check('a backtest runs in the worker and publishes its result while the window stays free', async () => {
    await page.selectOption('select[aria-label=Zeitraum]', 'all');
    await page.evaluate(() => {
      window.__longTasks.length = 0;
      window.__started.length = 0;
      window.__published.length = 0;
    });
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await page.getByTestId('key-figures').waitFor({ timeout: 120000 });
    assert.equal(await page.getByTestId('error').count(), 0);
    // While the worker computes, the window's thread stays free. The click's own task (which renders
    // the busy state) and painting the published result (the charts lay out after it) may take long.
    // In between, a loaded machine stretches small tasks (a message, a status line) past 50 ms, so
    // the check is the share of the run the thread was blocked: an engine on this thread blocks it
    // the whole time, the worker only for moments.
    const { blocked, span, long } = await page.evaluate(() => {
      const started = window.__started[0] ?? 0;
      const published = window.__published[0] ?? performance.now();
      const long = window.__longTasks.filter((t) => t.duration > 50 && t.start > started && t.start + t.duration < published - 5);
      return { blocked: long.reduce((sum, t) => sum + t.duration, 0), span: published - started, long };
    });
    assert.ok(span > 0 && blocked < 0.25 * span, `blockiert ${blocked} von ${span} ms: ${JSON.stringify(long)}`);
  });

  await check('"Datum …" fills the last 30 days up to the last bar and runs at once', async () => {
    const span = await page.getByTestId('window-span').textContent();
    const [, d, m, y] = span.match(/→ (\d\d)\.(\d\d)\.(\d{4})/);
    const end = Date.UTC(Number(y), Number(m) - 1, Number(d));
    // Days read TT.MM.JJJJ (UTC) whatever the browser's language.
    const day = (ms) => new Date(ms).toISOString().slice(0, 10).split('-').reverse().join('.');
    // The result header's window select, which runs at once (the settings have one without).
    const header = page.getByTestId('window-select');
    await header.locator('select[aria-label=Zeitraum]').selectOption('custom');
    assert.equal(await header.getByLabel('Bis (UTC)').inputValue(), day(end));
    assert.equal(await header.getByLabel('Von (UTC)').inputValue(), day(end - 30 * 86400000));
    // The run started by the choice publishes the 30-day window.
    await page.waitForFunction(
      () => / UTC · 0\.1 J$/.test(document.querySelector('[data-testid=window-span]')?.textContent ?? ''),
      null,
      { timeout: 120000 },
    );
    assert.equal(await page.getByTestId('error').count(), 0);
  });

  await check('no uncaught error on the page', async () => {
    assert.deepEqual(pageErrors, []);
  });
} finally {
  await close();
  await server.close();
}

const failed = results.filter(([, ok]) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
