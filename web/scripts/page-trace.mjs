// A Chromium trace of the page's main thread over one action (CDP), for the timing scripts: every
// task with its wall and CPU time, so a loaded machine's stretched wall times can be told from
// the page's own work.

const CATEGORIES = 'devtools.timeline,disabled-by-default-devtools.timeline,v8,v8.execute,blink,blink.user_timing,loading';

/** Starts tracing the page behind `cdp`; the returned function stops it and hands back the events. */
export async function startTrace(cdp) {
  const events = [];
  const collect = (e) => events.push(...e.value);
  cdp.on('Tracing.dataCollected', collect);
  await cdp.send('Tracing.start', { categories: CATEGORIES, transferMode: 'ReportEvents' });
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
  const tasks = onMain.filter((e) => e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask');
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
