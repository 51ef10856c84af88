// Where the page's long tasks go when a result is published, run by hand after `make`
// (`npm run profile:publication` in web/): the built app in headless Chromium on the built-in
// 4-hour data, a Chromium trace and a sampling CPU profile of the page over one action, then for
// every task over 50 ms its breakdown by trace event (script, style, layout, paint, GC …) and the
// JavaScript functions with the most self time inside it.
// ACTION=plain (default) | improve | winrate | winloss | besttf; TF (default 4h) the record's timeframe (all its bars); REPS (default 2); DIST=dir serves another build;
// LIST=1 also lists every task over 5 ms CPU and the page's marks in time order;
// TOP (default 25) functions per task; TOP=0 takes no CPU profile (the trace alone: task wall and
// CPU times without the profiler's overhead); MIN_CPU (ms, default 0) leaves out the tasks over 50 ms
// wall that took less CPU (a loaded machine stretches many).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium } from './chromium.mjs';
import { web } from './node-engine.mjs';
import { ALL_THREADS, mainThread, startTrace, taskFigures, threadsBetween } from './page-trace.mjs';
import { serveDist } from './serve-dist.mjs';

const ACTION = process.env.ACTION ?? 'plain';
/** Actions started from a card of the EXPERIMENTAL tab (and read back on the result tab). */
const ON_EXPERIMENTAL = ['besttf', 'winrate', 'winloss'].includes(ACTION);
const REPS = Number(process.env.REPS ?? 2);
const TOP = Number(process.env.TOP ?? 25);
const MIN_CPU = Number(process.env.MIN_CPU ?? 0);
const THREADS = process.env.THREADS === '1';
// INCLUSIVE=1: also the components a long task's time went to, callees included (unminified build).
const INCLUSIVE = process.env.INCLUSIVE === '1';
const TF_BUTTONS = { '1m': '1 Min', '5m': '5 Min', '15m': '15 Min', '1h': '1H', '4h': '4H', '8h': '8H', '1d': '1D' };

const server = await serveDist(process.env.DIST ?? path.join(web, 'dist'));
const { browser, close } = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, locale: 'de-DE', timezoneId: 'UTC' });
  await page.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  await page.goto(server.url);
  await page.getByRole('button', { name: 'Backtest starten' }).waitFor({ timeout: 60_000 });
  await page.getByLabel('Timeframe').selectOption(process.env.TF ?? '4h');
  const column = page.locator('#desk-ergebnis');
  const idle = () => column.and(page.locator('[aria-busy=false]')).waitFor({ timeout: 120_000 });
  const runVia = async (click) => {
    await click();
    await column.and(page.locator('[aria-busy=true]')).waitFor({ timeout: 5_000 }).catch(() => undefined);
    await idle();
  };
  await runVia(() => page.getByRole('button', { name: 'Backtest starten' }).click());
  await page.waitForTimeout(Number(process.env.SETTLE_MS ?? 8000));

  const tab = (name) => page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name, exact: true });
  const actions = {
    plain: () => page.getByRole('button', { name: 'Backtest starten' }).click(),
    improve: () => page.getByTestId('improve-card').click(),
    winrate: async () => {
      await page.getByTestId('exp-winrate').getByLabel('Wunsch-WR %').fill('60');
      await page.getByTestId('exp-winrate').getByRole('button', { name: 'WR suchen' }).click();
    },
    winloss: async () => {
      await page.getByTestId('exp-winloss').getByLabel('WINS').fill('30');
      await page.getByTestId('exp-winloss').getByLabel('LOSS').fill('20');
      await page.getByTestId('exp-winloss').getByRole('button', { name: 'W/L suchen' }).click();
    },
    besttf: () => page.getByTestId('exp-besttf').getByRole('button', { name: TF_BUTTONS[process.env.TF ?? '4h'], exact: true }).click(),
  };
  const cdp = await page.context().newCDPSession(page);

  for (let rep = 0; rep < REPS; rep++) {
    if (rep > 0 && ACTION !== 'plain') {
      await page.getByRole('button', { name: 'Zurück' }).click();
      await runVia(actions.plain);
    }
    if (ON_EXPERIMENTAL) await tab('EXPERIMENTAL').click();
    await page.waitForTimeout(1000);

    if (TOP > 0) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    }
    const stopTrace = await startTrace(cdp, THREADS ? ALL_THREADS : '');
    if (TOP > 0) await cdp.send('Profiler.start');
    await page.evaluate(() => performance.mark('profile-click'));
    await runVia(actions[ACTION]);
    await page.waitForTimeout(1500);
    const { profile } = TOP > 0 ? await cdp.send('Profiler.stop') : { profile: { nodes: [], samples: [], timeDeltas: [], startTime: 0 } };
    const events = await stopTrace();
    if (process.env.SAVE) fs.writeFileSync(`${process.env.SAVE}-${rep + 1}.json`, JSON.stringify(events));
    if (ON_EXPERIMENTAL) await tab('Ergebnis').click();
    report(rep, events, profile);
  }
  console.log(`Last (1 min): ${os.loadavg()[0].toFixed(1)} auf ${os.cpus().length} Kernen`);
} finally {
  await close();
  await server.close();
}

function report(rep, events, profile) {
  const { onMain, tasks: all } = mainThread(events);
  const tasks = all.filter((e) => e.dur > 50_000 && (e.tdur ?? Infinity) > MIN_CPU * 1000);
  console.log(
    `\n=== ${ACTION} #${rep + 1}: ${tasks.length} Tasks über 50 ms; Hauptthread CPU gesamt ${taskFigures(events).cpu.toFixed(0)} ms, ` +
      `Tasks über 50 ms CPU ${tasks.map((t) => `${((t.tdur ?? 0) / 1000).toFixed(0)}`).join('/')} ms; ` +
      `die drei längsten CPU ${longestCpu(all, 3)} ms`,
  );
  if (process.env.LIST === '1') listTasks(events, all);
  // Profile samples: time stamps (µs, same clock as the trace) and the node each sample hit.
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const times = [];
  let t = profile.startTime;
  for (const d of profile.timeDeltas) times.push((t += d));
  for (const task of tasks) {
    const end = task.ts + task.dur;
    const click = events.find((e) => e.name === 'profile-click');
    const at = click ? ` bei ${((task.ts - click.ts) / 1000).toFixed(0)} ms` : '';
    console.log(`-- Task ${(task.dur / 1000).toFixed(1)} ms (CPU ${((task.tdur ?? 0) / 1000).toFixed(1)} ms)${at}`);
    // Self time per event name: each event's duration minus its direct children's.
    const inside = onMain.filter((e) => e !== task && e.ts >= task.ts && e.ts + e.dur <= end).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const self = new Map();
    const selfCpu = new Map();
    const stack = [];
    for (const e of inside) {
      while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
      if (stack.length) {
        stack.at(-1).child += e.dur;
        stack.at(-1).childCpu += e.tdur ?? 0;
      }
      stack.push({ ...e, child: 0, childCpu: 0 });
      e.__frame = stack.at(-1);
    }
    for (const e of inside) {
      self.set(e.name, (self.get(e.name) ?? 0) + e.dur - e.__frame.child);
      selfCpu.set(e.name, (selfCpu.get(e.name) ?? 0) + (e.tdur ?? 0) - e.__frame.childCpu);
    }
    const rows = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 14);
    for (const [name, us] of rows)
      console.log(`   ${(us / 1000).toFixed(1).padStart(7)} ms  (CPU ${(selfCpu.get(name) / 1000).toFixed(1)})  ${name}`);
    if (THREADS) {
      console.log('   Threads während des Tasks (CPU):');
      for (const [thread, cpu] of threadsBetween(events, task.ts, end).slice(0, 14))
        console.log(`   ${cpu.toFixed(1).padStart(7)} ms  ${thread}`);
    }
    // JavaScript self time by function (and where it was called from, one level up).
    const fn = new Map();
    for (let i = 0; i < profile.samples.length; i++) {
      if (times[i] < task.ts || times[i] > end) continue;
      const node = nodes.get(profile.samples[i]);
      const f = node.callFrame;
      const up = nodes.get(parent.get(node.id))?.callFrame;
      const key = `${f.functionName || '(anon)'} ${path.basename(f.url)}:${f.lineNumber}  ← ${up ? up.functionName || '(anon)' : ''}`;
      const dt = (times[i + 1] ?? times[i]) - times[i];
      fn.set(key, (fn.get(key) ?? 0) + dt);
    }
    for (const [key, us] of [...fn.entries()].sort((a, b) => b[1] - a[1]).slice(0, TOP))
      console.log(`   ${(us / 1000).toFixed(1).padStart(7)} ms  js ${key}`);
    if (!INCLUSIVE) continue;
    // Inclusive time of the components (capitalised names; an unminified build has them) whose
    // render or effects the task's samples were in, each counted once per sample.
    const comp = new Map();
    for (let i = 0; i < profile.samples.length; i++) {
      if (times[i] < task.ts || times[i] > end) continue;
      const dt = (times[i + 1] ?? times[i]) - times[i];
      const seen = new Set();
      for (let id = profile.samples[i]; id !== undefined; id = parent.get(id)) {
        const name = nodes.get(id).callFrame.functionName;
        if (/^[A-Z][A-Za-z0-9]+$/.test(name) && !seen.has(name)) seen.add(name);
      }
      for (const name of seen) comp.set(name, (comp.get(name) ?? 0) + dt);
    }
    for (const [name, us] of [...comp.entries()].sort((a, b) => b[1] - a[1]).slice(0, TOP))
      console.log(`   ${(us / 1000).toFixed(1).padStart(7)} ms  inklusive ${name}`);
  }
}

/** CPU times of the n tasks that took the most, in ms ("a/b/c"): the margin below 50 ms on a quiet machine. */
function longestCpu(tasks, n) {
  return tasks
    .map((t) => (t.tdur ?? 0) / 1000)
    .sort((a, b) => b - a)
    .slice(0, n)
    .map((ms) => ms.toFixed(0))
    .join('/');
}

/** Every task over 5 ms CPU and the page's own marks, in time order, from the click on (ms). */
function listTasks(events, tasks) {
  const click = events.find((e) => e.name === 'profile-click');
  if (!click) return;
  const at = (ts) => `${((ts - click.ts) / 1000).toFixed(0).padStart(6)} ms`;
  const marks = events.filter((e) => e.cat?.includes('blink.user_timing') && e.name.startsWith('lodrin-') && e.ts >= click.ts);
  const rows = [
    ...tasks.filter((t) => (t.tdur ?? 0) > 5000 && t.ts >= click.ts).map((t) => ({ ts: t.ts, text: `Task ${(t.dur / 1000).toFixed(1)} ms (CPU ${((t.tdur ?? 0) / 1000).toFixed(1)})` })),
    ...marks.map((m) => ({ ts: m.ts, text: `· ${m.name}` })),
  ].sort((a, b) => a.ts - b.ts);
  for (const r of rows) console.log(`   ${at(r.ts)}  ${r.text}`);
}
