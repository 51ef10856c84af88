// Timing of the searches in the desk, run by hand after `make` (`npm run time:research` in web/):
// the built app (dist/) in headless Chromium on the built-in 4-hour data.
//  - "Strategie verbessern" (Auto-Tune) on the start record and on the "TOP" preset: from the click
//    to the published result, and the long tasks (> 50 ms) of the page's thread meanwhile;
//  - "Freigeben und anwenden" in the Analyze tab with the start record's winners marked: from the
//    click to the start of the run it ends with (the recipe test) and to that run's result;
//  - "4H" in the EXPERIMENTAL tab's best-timeframe card (the goal search) on the start record;
//  - "Abbrechen" during an Auto-Tune with open locks: from the click until the desk is idle again
//    (no progress bar, run button back, result column not busy) and the longest task meanwhile;
//  - a plain "Backtest starten" for comparison.
// ONLY=plain,apply,improve,top,besttf,stop picks sections (default: all); DIST=dir serves another
// build; SETTLE_MS (default 8000) is the pause after the first run, as a user reads its result;
// AFTER_MS (default 1000) how long after a result its long tasks still count (charts, price chart).
// For the searches it also reports how long the progress bar showed (the search in the research
// worker) and the longest task of the page meanwhile, apart from the publication of the result.
// A trace of the page beside each action gives its main-thread CPU and its longest task by CPU.
// Wall times on a shared machine carry its load; the script prints the load average beside them.
import os from 'node:os';
import path from 'node:path';
import { launchChromium } from './chromium.mjs';
import { web } from './node-engine.mjs';
import { startTrace, taskFigures } from './page-trace.mjs';
import { serveDist } from './serve-dist.mjs';

const REPS = Number(process.env.REPS ?? 3);
const AFTER_MS = Number(process.env.AFTER_MS ?? 1000);
const ONLY = process.env.ONLY?.split(',');
const wanted = (section) => !ONLY || ONLY.includes(section);

const server = await serveDist(process.env.DIST ?? path.join(web, 'dist'));
const { browser, close } = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, locale: 'de-DE', timezoneId: 'UTC' });
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.addInitScript(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
    window.__busy = [];
    new MutationObserver((records) => {
      for (const r of records)
        if (r.target.id === 'desk-ergebnis') window.__busy.push({ at: performance.now(), busy: r.target.getAttribute('aria-busy') === 'true' });
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
    // While a search runs its progress bar shows: the last moment it was seen ends the search.
    window.__searchSeen = [];
    setInterval(() => {
      if (document.querySelector('[data-testid=job-progress]')) window.__searchSeen.push(performance.now());
    }, 10);
  });
  await page.goto(server.url);
  await page.getByRole('button', { name: 'Backtest starten' }).waitFor({ timeout: 60_000 });
  await page.getByLabel('Timeframe').selectOption('4h');
  // A user reads the first result for a moment: the search worker warms its core up meanwhile.
  await page.getByRole('button', { name: 'Backtest starten' }).click();
  await page.waitForTimeout(Number(process.env.SETTLE_MS ?? 8000));

  const cdp = await page.context().newCDPSession(page);
  const column = page.locator('#desk-ergebnis');
  const idle = () => column.and(page.locator('[aria-busy=false]')).waitFor({ timeout: 120_000 });
  const now = () => page.evaluate(() => performance.now());
  /** Clicks and waits for the run the click starts to end. */
  const runVia = async (click) => {
    await click();
    await column.and(page.locator('[aria-busy=true]')).waitFor({ timeout: 5_000 }).catch(() => undefined);
    await idle();
  };
  const loadTop = () => runVia(() => page.locator('[data-slot=chip]').getByRole('button', { name: 'TOP', exact: true }).click());

  /**
   * Clicks, then waits for the run the click leads to; times from the click to its start and end,
   * and to the moment the result's charts show it. Long tasks count up to a second after the end:
   * the charts and the price chart are drawn in tasks of their own after the publication.
   */
  async function timed(click) {
    await idle();
    const stopTrace = await startTrace(cdp);
    const t0 = await now();
    await runVia(click);
    await page.waitForTimeout(AFTER_MS);
    const trace = taskFigures(await stopTrace());
    const figures = await page.evaluate(({ from, after: afterMs }) => {
      const after = window.__busy.filter((b) => b.at >= from);
      const lastStart = [...after].reverse().find((b) => b.busy);
      const end = after.findLast((b) => !b.busy);
      const drawn = performance.getEntriesByName('lodrin-charts-drawn').filter((m) => m.startTime >= (end?.at ?? from)).shift();
      const tasks = window.__longTasks.filter((t) => t.start >= from && t.start <= (end?.at ?? Infinity) + afterMs);
      const searchEnd = window.__searchSeen.filter((at) => at >= from).pop();
      const during = searchEnd === undefined ? [] : tasks.filter((t) => t.start <= searchEnd);
      return {
        search: searchEnd === undefined ? null : searchEnd - from,
        longestInSearch: during.reduce((m, t) => Math.max(m, t.duration), 0),
        toRun: lastStart ? lastStart.at - from : null,
        total: end ? end.at - from : null,
        drawn: drawn ? drawn.startTime - from : null,
        longTasks: tasks.length,
        longest: tasks.reduce((m, t) => Math.max(m, t.duration), 0),
        blocked: tasks.reduce((s, t) => s + t.duration, 0),
      };
    }, { from: t0, after: AFTER_MS });
    return { ...figures, cpu: trace.cpu, longestCpu: trace.longestCpu };
  }

  const ms = (x) => (x === null ? '–' : `${x.toFixed(0)} ms`);
  const report = (name, runs) => {
    const best = runs.reduce((a, b) => (b.total < a.total ? b : a));
    const longest = Math.max(...runs.map((r) => r.longest));
    const inSearch = runs.some((r) => r.search !== null)
      ? `, Suche ${runs.map((r) => ms(r.search)).join('/')} mit längstem Long Task ${ms(Math.max(...runs.map((r) => r.longestInSearch)))}`
      : '';
    console.log(
      `${name}: bestes von ${runs.length} ${ms(best.total)} bis zum Ergebnis` +
        (best.toRun !== null ? `, ${ms(best.toRun)} bis zum Start des Laufs` : '') +
        (best.drawn !== null ? `, Charts gezeichnet nach ${runs.map((r) => ms(r.drawn)).join('/')}` : '') +
        inSearch +
        `; Long Tasks je Lauf ${runs.map((r) => r.longTasks).join('/')}, längster ${ms(longest)}, blockiert ${runs.map((r) => ms(r.blocked)).join('/')}` +
        `; Hauptthread-CPU je Lauf ${runs.map((r) => ms(r.cpu)).join('/')}, längster Task ${runs.map((r) => ms(r.longestCpu)).join('/')} CPU`,
    );
  };

  // A plain run for comparison: what publishing a result costs the page without any search.
  if (wanted('plain')) {
    const plain = [];
    for (let i = 0; i < REPS; i++) plain.push(await timed(() => page.getByRole('button', { name: 'Backtest starten' }).click()));
    report('Backtest starten (zum Vergleich), Startrecord 4h', plain);
  }

  // "Freigeben und anwenden" on the start record: its winners marked, the Analyze tab open; after
  // each round the edit is undone, so every round starts from the same record and result.
  const tab = (name) => page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name, exact: true });
  const apply = [];
  for (let i = 0; i < (wanted('apply') ? REPS : 0); i++) {
    await runVia(() => page.getByRole('button', { name: 'Backtest starten' }).click());
    await tab('Trades').click();
    const log = page.getByTestId('trade-log');
    await log.getByRole('button', { name: 'Alle Gewinner' }).click();
    await log.getByTestId('trade-count').filter({ hasText: 'markiert' }).waitFor({ timeout: 30_000 });
    await log.getByRole('button', { name: 'Analyze', exact: true }).click();
    const view = page.locator('[data-panel=analyze]').getByTestId('analyze-view');
    await view.getByTestId('recipe-card').waitFor({ timeout: 30_000 });
    apply.push(await timed(() => view.getByRole('button', { name: 'Freigeben und anwenden' }).click()));
    await page.getByRole('button', { name: 'Zurück' }).click();
  }
  if (apply.length) report('Freigeben und anwenden, Startrecord 4h', apply);
  await tab('Ergebnis').click();
  await runVia(() => page.getByRole('button', { name: 'Backtest starten' }).click());

  const improve = () => page.getByTestId('improve-card').click();
  const start = [];
  for (let i = 0; i < (wanted('improve') ? REPS : 0); i++) {
    if (i > 0) {
      // Back to the start record (the adopted winner is one undo step) and its result.
      await page.getByRole('button', { name: 'Zurück' }).click();
      await runVia(() => page.getByRole('button', { name: 'Backtest starten' }).click());
    }
    start.push(await timed(improve));
  }
  if (start.length) report('Strategie verbessern, Startrecord 4h', start);

  const top = [];
  for (let i = 0; i < (wanted('top') ? REPS : 0); i++) {
    await loadTop(); // each round from the preset, so every search starts from the same record
    top.push(await timed(improve));
  }
  if (top.length) report('Strategie verbessern, Preset TOP 4h', top);

  if (wanted('besttf')) {
    const besttf = [];
    for (let i = 0; i < REPS; i++) {
      if (i > 0) await page.getByRole('button', { name: 'Zurück' }).click();
      await tab('EXPERIMENTAL').click();
      besttf.push(await timed(() => page.getByTestId('exp-besttf').getByRole('button', { name: '4H', exact: true }).click()));
    }
    report('Best Timeframe 4H (EXPERIMENTAL), Startrecord', besttf);
    await tab('Ergebnis').click();
  }

  if (wanted('stop')) {
    // Open locks make Auto-Tune about a thousand backtests long: it is still running at the click.
    const locks = page.locator('[data-slot=setup-panel]').getByRole('button', { name: /Schloss öffnen$/ });
    while ((await locks.count()) > 0) await locks.first().click();
    const stops = [];
    for (let i = 0; i < REPS; i++) {
      await idle();
      await page.waitForTimeout(Number(process.env.SETTLE_MS ?? 8000)); // the replaced worker warms up
      // Armed inside the page: "Abbrechen" is clicked once the search reports backtests done, and the
      // time runs from that click until the desk is idle again.
      await page.evaluate(() => {
        window.__stopped = new Promise((resolve) => {
          const column = document.getElementById('desk-ergebnis');
          const buttons = () => [...document.querySelectorAll('button')];
          const isIdle = () =>
            !document.querySelector('[data-testid=job-progress]') &&
            column?.getAttribute('aria-busy') === 'false' &&
            buttons().some((b) => b.textContent?.trim() === 'Backtest starten' && !b.disabled);
          let t0 = null;
          const observer = new MutationObserver(() => {
            if (t0 === null) {
              const progress = document.querySelector('[data-testid=job-progress]')?.textContent ?? '';
              const stop = buttons().find((b) => b.textContent?.trim() === 'Abbrechen');
              if (!/^[1-9]/.test(progress) || !stop) return;
              t0 = performance.now();
              stop.click();
            }
            if (!isIdle()) return;
            observer.disconnect();
            const idleAt = performance.now() - t0;
            // The page's longest task from the click to 300 ms after it.
            setTimeout(() => {
              const tasks = window.__longTasks.filter((t) => t.start + t.duration >= t0 && t.start <= t0 + 300);
              resolve({ idle: idleAt, longest: tasks.reduce((m, t) => Math.max(m, t.duration), 0) });
            }, 300);
          });
          observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
        });
      });
      await improve();
      stops.push(await page.evaluate(() => window.__stopped));
    }
    console.log(
      `Abbrechen während Auto-Tune (Schlösser offen), Startrecord 4h: Desk wieder frei nach ${stops.map((s) => ms(s.idle)).join('/')}, längster Task ${ms(Math.max(...stops.map((s) => s.longest)))}`,
    );
  }

  console.log(`Last (1 min): ${os.loadavg()[0].toFixed(1)} auf ${os.cpus().length} Kernen`);
} finally {
  await close();
  await server.close();
}
