// Timing of the searches in the desk, run by hand after `make` (`npm run time:research` in web/):
// the built app (dist/) in headless Chromium at 1440×900, the start record on 4h (all 13,970 bars)
// and on 15m (a date window of the last 251 days, a little over 24,000 bars: Auto-Tune works on
// exactly the last 24,000, the goal searches on the last 14,000). Sections, each REPS times, every round from the same record:
//  - plain: "Backtest starten" (what publishing a result costs the page without a search);
//  - apply: "Freigeben und anwenden" in the Analyze tab with the start record's winners marked;
//  - improve, top, improve15: "Strategie verbessern" (Auto-Tune) on the start record 4h, on the TOP
//    preset 4h and on the start record 15m;
//  - goals, goals15: every search of the EXPERIMENTAL tab (win rate, wins/losses, price jump, best
//    timeframe, win streak with and without locks, walk-forward search and check) on 4h / 15m, each
//    clicked on its card; the desk then publishes and switches to the result tab;
//  - stop, stopgoal: "Abbrechen" during an Auto-Tune with open locks / during a win-streak search
//    without locks: from the click until the desk is idle again, timed inside the page.
// ONLY=plain,goals,… picks sections (default: all); REPS (default 3); DIST=dir serves another
// build; SETTLE_MS (default 8000) is the pause after the first run, as a user reads its result;
// AFTER_MS (default 1000) how long after a result its long tasks still count (charts, price chart).
// Every action prints a line as it ends and the script closes with a table (markdown) of all:
// click → result (best of the rounds), how long the search's progress bar showed, the long tasks
// (> 50 ms) of the page's thread, and from a trace of the page its main-thread CPU and longest task
// by CPU, which a loaded machine does not stretch. The load average is printed beside them.
import os from 'node:os';
import path from 'node:path';
import { launchChromium } from './chromium.mjs';
import { web } from './node-engine.mjs';
import { startTrace, taskFigures } from './page-trace.mjs';
import { serveDist } from './serve-dist.mjs';

const REPS = Number(process.env.REPS ?? 3);
const AFTER_MS = Number(process.env.AFTER_MS ?? 1000);
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 8000);
const ONLY = process.env.ONLY?.split(',');
const wanted = (section) => !ONLY || ONLY.includes(section);
/** Auto-Tune's sample on 15m: the window is cut to these bars (96 a day). */
const TUNE_BARS_15M = 24_000;

const server = await serveDist(process.env.DIST ?? path.join(web, 'dist'));
const { browser, close } = await launchChromium();
const rows = [];
const loads = [];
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
  const runButton = page.getByRole('button', { name: 'Backtest starten' });
  await runButton.waitFor({ timeout: 60_000 });
  await page.getByLabel('Timeframe').selectOption('4h');
  // A user reads the first result for a moment: the search worker warms its core up meanwhile.
  await runButton.click();
  await page.waitForTimeout(SETTLE_MS);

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
  const plainRun = () => runVia(() => runButton.click());
  const tab = (name) => page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name, exact: true });
  const card = (id) => page.getByTestId(`exp-${id}`);
  const setup = page.locator('[data-slot=setup-panel]');
  const loadTop = () => runVia(() => page.locator('[data-slot=chip]').getByRole('button', { name: 'TOP', exact: true }).click());
  const shownBars = async () => (await page.getByTestId('window-bars').innerText()).split(' Kerzen')[0];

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
      return {
        search: searchEnd === undefined ? null : searchEnd - from,
        toRun: lastStart ? lastStart.at - from : null,
        total: end ? end.at - from : null,
        drawn: drawn ? drawn.startTime - from : null,
        longTasks: tasks.length,
        longest: tasks.reduce((m, t) => Math.max(m, t.duration), 0),
        blocked: tasks.reduce((s, t) => s + t.duration, 0),
        // Where each long task fell: while the search ran, or how long after the result showed.
        where: tasks.map((t) =>
          searchEnd !== undefined && t.start < searchEnd
            ? `${t.duration.toFixed(0)} ms in der Suche`
            : `${t.duration.toFixed(0)} ms ${end ? `${(t.start - end.at).toFixed(0)} ms nach dem Ergebnis` : ''}`,
        ),
      };
    }, { from: t0, after: AFTER_MS });
    return { ...figures, cpu: trace.cpu, longestCpu: trace.longestCpu };
  }

  const ms = (x) => (x === null || x === undefined ? '–' : `${x.toFixed(0)} ms`);
  const list = (runs, key) => runs.map((r) => ms(r[key]).replace(' ms', '')).join('/') + ' ms';
  /** Prints the rounds of one action and keeps its row for the table; `target` is click → result. */
  const report = (name, tf, bars, runs, target = null) => {
    const best = runs.reduce((a, b) => ((b.total ?? Infinity) < (a.total ?? Infinity) ? b : a));
    const longest = Math.max(...runs.map((r) => r.longest));
    const load = os.loadavg()[0];
    loads.push(load);
    console.log(
      `${name} (${tf}, ${bars} Kerzen): bestes von ${runs.length} ${ms(best.total)} bis zum Ergebnis` +
        (best.toRun !== null ? `, ${ms(best.toRun)} bis zum Start des Laufs` : '') +
        (runs.some((r) => r.search !== null) ? `, Suche ${list(runs, 'search')}` : '') +
        (best.drawn !== null ? `, Charts gezeichnet nach ${list(runs, 'drawn')}` : '') +
        `; Long Tasks je Lauf ${runs.map((r) => r.longTasks).join('/')}, längster ${ms(longest)}, blockiert ${list(runs, 'blocked')}` +
        (runs.some((r) => r.where.length) ? ` (${runs.flatMap((r) => r.where).join('; ')})` : '') +
        `; Hauptthread-CPU je Lauf ${list(runs, 'cpu')}, längster Task ${list(runs, 'longestCpu')} CPU; Last ${load.toFixed(1)}`,
    );
    rows.push({ name, tf, bars, runs, best, longest, target, load });
  };
  /** Back to the record before the search (its adopted outcome is one undo step) and its result. */
  const restore = async () => {
    await page.getByRole('button', { name: 'Zurück' }).click();
    await plainRun();
  };
  /** REPS rounds of `click`, each after `before` and followed by `after`. */
  const rounds = async (before, click, after = async () => {}) => {
    const runs = [];
    for (let i = 0; i < REPS; i++) {
      await before();
      runs.push(await timed(click));
      await after();
    }
    return runs;
  };
  const nothing = async () => {};
  /** The start record ("Felder leeren") on the timeframe `tf` with all its bars. */
  const startRecord = async (tf) => {
    await setup.getByRole('button', { name: 'Felder leeren' }).click();
    await page.getByLabel('Timeframe').selectOption(tf);
    await setup.getByLabel('Zeitraum').selectOption('all');
    await plainRun();
  };

  if (wanted('plain')) {
    report('Backtest starten', '4h', await shownBars(), await rounds(nothing, () => runButton.click()));
  }

  // "Freigeben und anwenden" on the start record: its winners marked, the Analyze tab open; after
  // each round the edit is undone, so every round starts from the same record and result.
  if (wanted('apply')) {
    const bars = await shownBars();
    const runs = [];
    for (let i = 0; i < REPS; i++) {
      await plainRun();
      await tab('Trades').click();
      const log = page.getByTestId('trade-log');
      await log.getByRole('button', { name: 'Alle Gewinner' }).click();
      await log.getByTestId('trade-count').filter({ hasText: 'markiert' }).waitFor({ timeout: 30_000 });
      await log.getByRole('button', { name: 'Analyze', exact: true }).click();
      const view = page.locator('[data-panel=analyze]').getByTestId('analyze-view');
      await view.getByTestId('recipe-card').waitFor({ timeout: 30_000 });
      runs.push(await timed(() => view.getByRole('button', { name: 'Freigeben und anwenden' }).click()));
      await page.getByRole('button', { name: 'Zurück' }).click();
    }
    report('Freigeben und anwenden', '4h', bars, runs);
    await tab('Ergebnis').click();
  }

  const improve = () => page.getByTestId('improve-card').click();
  if (wanted('improve')) {
    await plainRun();
    report('Strategie verbessern (Auto-Tune)', '4h', await shownBars(), await rounds(nothing, improve, restore), 500);
  }
  if (wanted('top')) {
    // Each round from the preset, so every search starts from the same record.
    report('Strategie verbessern, Preset TOP', '4h', await shownBars(), await rounds(loadTop, improve), 500);
    await startRecord('4h');
  }

  /**
   * Every goal search of the EXPERIMENTAL tab on the record as it stands, each clicked on its card
   * from the EXPERIMENTAL tab; the publication switches to the result tab, so that switch is timed
   * with it. `tfButton` is the card button of the record's timeframe.
   */
  async function goalSearches(tf, tfButton, streakWindow) {
    await plainRun();
    const bars = await shownBars();
    const onCard = async (prepare) => {
      await tab('EXPERIMENTAL').click();
      await prepare?.();
    };
    const click = (id, name) => () => card(id).getByRole('button', { name, exact: true }).click();
    const goal = async (name, prepare, clickIt, target = 600) => report(name, tf, bars, await rounds(() => onCard(prepare), clickIt, restore), target);

    await goal('Wunsch-Winrate 60 %', () => card('winrate').getByLabel('Wunsch-WR %').fill('60'), click('winrate', 'WR suchen'));
    await goal(
      'Wunsch WINS / LOSS 30 / 20',
      async () => {
        await card('winloss').getByLabel('WINS').fill('30');
        await card('winloss').getByLabel('LOSS').fill('20');
      },
      click('winloss', 'W/L suchen'),
    );
    await goal('Preissprung 600 USDC', () => card('jump').getByLabel('Sprung USDC').fill('600'), click('jump', 'Sprünge suchen'));
    await goal('Best Timeframe', null, click('besttf', tfButton));
    // The streak card keeps a window of its own.
    const streakPrepare = (ignore) => async () => {
      await card('streak').getByRole('button', { name: streakWindow, exact: true }).click();
      await card('streak').getByRole('checkbox').setChecked(ignore);
    };
    await goal(`Win Streak (${streakWindow})`, streakPrepare(false), click('streak', tfButton));
    await goal(`Win Streak ohne Schlösser (${streakWindow})`, streakPrepare(true), click('streak', tfButton), 2000);
    await goal('Walk-Forward: Robustestes Setup suchen', null, click('walkforward', 'Robustestes Setup suchen'));
    await goal('Walk-Forward: Aktuelle Strategie prüfen', null, click('walkforward', 'Aktuelle Strategie prüfen'));
    await tab('Ergebnis').click();
  }

  if (wanted('goals')) await goalSearches('4h', '4H', 'Gesamt');

  if (wanted('improve15') || wanted('goals15')) {
    // The start record on 15m, cut to the last TUNE_BARS_15M bars: a date window of as many days
    // up to the data's last day (the window's "Bis" as the desk proposes it).
    await setup.getByRole('button', { name: 'Felder leeren' }).click();
    await page.getByLabel('Timeframe').selectOption('15m');
    await setup.getByLabel('Zeitraum').selectOption('custom');
    const to = await setup.getByLabel('Bis (UTC)').inputValue();
    const [d, m, y] = to.split('.').map(Number);
    // One day more than the bars need: the data's last day may end before midnight.
    const from = new Date(Date.UTC(y, m - 1, d) - (TUNE_BARS_15M / 96) * 86_400_000);
    const day = (n) => String(n).padStart(2, '0');
    await setup.getByLabel('Von (UTC)').fill(`${day(from.getUTCDate())}.${day(from.getUTCMonth() + 1)}.${from.getUTCFullYear()}`);
    await setup.getByLabel('Von (UTC)').press('Enter');
    await plainRun();
    if (wanted('improve15')) report('Strategie verbessern (Auto-Tune)', '15m', await shownBars(), await rounds(nothing, improve, restore), 500);
    if (wanted('goals15')) await goalSearches('15m', '15 Min', '6 Monate');
  }

  /**
   * Arms "Abbrechen" inside the page: it is clicked once the search reports backtests done, and
   * the time runs from that click until the desk is idle again; the longest task from the click to
   * 300 ms after it comes with it.
   */
  const armStop = () =>
    page.evaluate(() => {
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
          setTimeout(() => {
            const tasks = window.__longTasks.filter((t) => t.start + t.duration >= t0 && t.start <= t0 + 300);
            resolve({ idle: idleAt, longest: tasks.reduce((m, t) => Math.max(m, t.duration), 0) });
          }, 300);
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      });
    });
  const stopRounds = async (name, tf, start) => {
    const stops = [];
    for (let i = 0; i < REPS; i++) {
      await idle();
      await page.waitForTimeout(SETTLE_MS); // the replaced worker warms up
      await armStop();
      await start();
      stops.push(await page.evaluate(() => window.__stopped));
    }
    const longest = Math.max(...stops.map((s) => s.longest));
    console.log(`${name} (${tf}): Desk wieder frei nach ${stops.map((s) => ms(s.idle)).join('/')}, längster Task ${ms(longest)}`);
    rows.push({ name, tf, bars: '', stops, longest, target: 100, load: os.loadavg()[0] });
  };

  if (wanted('stop') || wanted('stopgoal')) await startRecord('4h');
  if (wanted('stop')) {
    // Open locks make Auto-Tune about a thousand backtests long: it is still running at the click.
    const locks = setup.getByRole('button', { name: /Schloss öffnen$/ });
    while ((await locks.count()) > 0) await locks.first().click();
    await stopRounds('Abbrechen während Auto-Tune (Schlösser offen)', '4h', improve);
  }
  if (wanted('stopgoal')) {
    await tab('EXPERIMENTAL').click();
    await card('streak').getByRole('checkbox').setChecked(true);
    await stopRounds('Abbrechen während Win Streak ohne Schlösser', '4h', () =>
      card('streak').getByRole('button', { name: '4H', exact: true }).click(),
    );
    await tab('Ergebnis').click();
  }

  table();
} finally {
  await close();
  await server.close();
}

/** All actions as one markdown table; wall figures carry the machine's load, CPU figures do not. */
function table() {
  const ms = (x) => (x === null || x === undefined ? '–' : x.toFixed(0));
  const lines = [
    '| Aktion | TF | Kerzen | Klick → Ergebnis (bestes) | Suche | Long Tasks je Lauf | längster Task (Wand) | Hauptthread-CPU | längster Task CPU | Ziel |',
    '|---|---|---:|---:|---:|---|---:|---:|---:|---|',
  ];
  for (const r of rows) {
    if (r.stops) {
      const worst = Math.max(...r.stops.map((s) => s.idle));
      lines.push(
        `| ${r.name} | ${r.tf} | | frei nach ${r.stops.map((s) => ms(s.idle)).join('/')} ms | | | ${ms(r.longest)} ms | | | ≤ ${r.target} ms: ${worst <= r.target ? 'ja' : 'nein'} |`,
      );
      continue;
    }
    const total = r.best.total;
    const noLong = r.longest <= 50;
    const goal = r.target === null ? `kein Long Task: ${noLong ? 'ja' : 'nein'}` : `≤ ${r.target} ms: ${total !== null && total <= r.target ? 'ja' : 'nein'}; kein Long Task: ${noLong ? 'ja' : 'nein'}`;
    lines.push(
      `| ${r.name} | ${r.tf} | ${r.bars} | ${ms(total)} ms | ${r.runs.some((x) => x.search !== null) ? `${r.runs.map((x) => ms(x.search)).join('/')} ms` : ''} | ` +
        `${r.runs.map((x) => x.longTasks).join('/')} | ${ms(r.longest)} ms | ${r.runs.map((x) => ms(x.cpu)).join('/')} ms | ${r.runs.map((x) => ms(x.longestCpu)).join('/')} ms | ${goal} |`,
    );
  }
  console.log(`\n${lines.join('\n')}`);
  const all = [...loads, os.loadavg()[0]];
  console.log(`Last (1 min) ${Math.min(...all).toFixed(1)}–${Math.max(...all).toFixed(1)} auf ${os.cpus().length} Kernen; Wandzeiten tragen die Last, CPU-Zeiten (Trace) nicht.`);
}
