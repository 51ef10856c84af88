// A Chromium trace of the page's main thread over one action (CDP), for the timing scripts: every
// task with its wall and CPU time, so a loaded machine's stretched wall times can be told from
// the page's own work.

const CATEGORIES = 'devtools.timeline,disabled-by-default-devtools.timeline,v8,v8.execute,blink,blink.user_timing,loading';
// Every thread of every process (compositor, raster, GPU/display, workers, the browser) and what
// can hold the page's thread without using its CPU: synchronous IPC, GC waits, the scheduler.
export const ALL_THREADS = 'toplevel,ipc,mojom,gpu,viz,cc,disabled-by-default-v8.gc,renderer.scheduler';

/**
 * Starts tracing the page behind `cdp` (`extra`: further categories, such as ALL_THREADS); the
 * returned function stops it and hands back the events.
 */
export async function startTrace(cdp, extra = '') {
  const events = [];
  const collect = (e) => events.push(...e.value);
  cdp.on('Tracing.dataCollected', collect);
  await cdp.send('Tracing.start', { categories: extra ? `${CATEGORIES},${extra}` : CATEGORIES, transferMode: 'ReportEvents' });
  return async () => {
    const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.end');
    await done;
    cdp.off('Tracing.dataCollected', collect);
    return events;
  };
}

/** The complete events of the page's main thread, and its top-level tasks. */
export function mainThread(events) {
  const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const onMain = main ? events.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === 'X' && e.dur !== undefined) : [];
  // Both names mark a task; with several categories one nests in the other: keep the outermost.
  const tasks = [];
  let end = -Infinity;
  for (const e of onMain.filter((x) => x.name === 'RunTask' || x.name === 'ThreadControllerImpl::RunTask').sort((a, b) => a.ts - b.ts || b.dur - a.dur)) {
    if (e.ts < end) continue;
    tasks.push(e);
    end = e.ts + e.dur;
  }
  return { onMain, tasks };
}

/** Main-thread CPU over the trace, and the longest task by wall time and by CPU time (ms). */
export function taskFigures(events) {
  const { tasks } = mainThread(events);
  const ms = (us) => (us ?? 0) / 1000;
  return {
    cpu: tasks.reduce((s, t) => s + ms(t.tdur), 0),
    longestWall: tasks.reduce((m, t) => Math.max(m, ms(t.dur)), 0),
    longestCpu: tasks.reduce((m, t) => Math.max(m, ms(t.tdur)), 0),
  };
}

/**
 * CPU of every thread of every process inside [from, to] (µs, trace clock), from their top-level
 * task events; an event reaching over either end counts with the share of its CPU that its
 * overlap is of its wall. Threads of one name (a pool's workers) are summed. Sorted by CPU, in ms.
 */
export function threadsBetween(events, from, to) {
  const name = new Map();
  const proc = new Map();
  for (const e of events) {
    if (e.ph !== 'M') continue;
    if (e.name === 'thread_name') name.set(`${e.pid}:${e.tid}`, e.args?.name ?? '?');
    if (e.name === 'process_name') proc.set(e.pid, e.args?.name ?? '?');
  }
  const TOP = new Set(['RunTask', 'ThreadControllerImpl::RunTask', 'ThreadPool_RunTask', 'TaskGraphRunner::RunTask']);
  const cpu = new Map();
  // Nested top-level events on one thread count once: the outermost covers the inner ones.
  const byThread = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || e.dur === undefined || !TOP.has(e.name)) continue;
    const key = `${e.pid}:${e.tid}`;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  for (const [key, list] of byThread) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    let end = -Infinity;
    let sum = 0;
    for (const e of list) {
      if (e.ts < end) continue;
      end = e.ts + e.dur;
      const overlap = Math.min(to, e.ts + e.dur) - Math.max(from, e.ts);
      if (overlap <= 0) continue;
      sum += (e.tdur ?? e.dur) * (e.dur > 0 ? overlap / e.dur : 1);
    }
    // The threads of a pool share a name: they count together.
    const label = `${proc.get(Number(key.split(':')[0])) ?? '?'} / ${name.get(key) ?? key}`;
    if (sum > 0) cpu.set(label, (cpu.get(label) ?? 0) + sum / 1000);
  }
  return [...cpu.entries()].sort((a, b) => b[1] - a[1]);
}
