// The result's SVG charts take a new result (and a new width) one at a time, after the rest of the
// result has been drawn: each chart's render, commit and measuring costs tens of milliseconds, and
// all of them in the task that publishes the result (or in the one that shows the result tab
// again) blocked the page for well over 50 ms. Each chart is rendered as a transition, which React
// splits into short slices between which the page stays responsive; the next chart starts once the
// previous one is on screen.
import { startTransition, useEffect, useRef, useState, type RefObject } from 'react';

/** A staged update: starts it and calls `drawn` once it has been committed (or has nothing to draw). */
type Job = (drawn: () => void) => void;

const queue: Job[] = [];
let pumping = false;

/**
 * Runs fn in a task after the next frame has been drawn, so the layout of what the previous task
 * changed is done by then and not forced inside fn (a hidden page draws no frames).
 */
function afterNextFrame(fn: () => void): void {
  if (document.visibilityState === 'hidden') setTimeout(fn, 0);
  else requestAnimationFrame(() => setTimeout(fn, 0));
}

function pump(): void {
  const job = queue.shift();
  if (job) {
    let once = false;
    job(() => {
      if (once) return;
      once = true;
      afterNextFrame(pump);
    });
    return;
  }
  pumping = false;
  // For the timing scripts: every staged view shows its latest value.
  performance.mark('lodrin-charts-drawn');
}

function enqueue(job: Job): void {
  queue.push(job);
  if (!pumping) {
    pumping = true;
    afterNextFrame(pump);
  }
}

/**
 * A staged state: `stage(next)` queues the update; it is rendered as a transition in its turn, and
 * the queue moves on when it has been committed, or when the view is gone.
 */
function useStagedState<S>(initial: S): [S, (next: S, live: () => boolean) => void] {
  const [state, setState] = useState(initial);
  const requested = useRef(initial);
  const committed = useRef<(() => void) | null>(null);
  useEffect(() => {
    const drawn = committed.current;
    committed.current = null;
    drawn?.();
  }, [state]);
  // Unmounted with an update in flight: it will never commit, so the queue must not wait for it.
  useEffect(() => () => committed.current?.(), []);
  const stage = (next: S, live: () => boolean) =>
    enqueue((drawn) => {
      // Nothing to draw: gone, or the same state again (React would commit nothing).
      if (!live() || Object.is(next, requested.current)) return drawn();
      requested.current = next;
      // The queue runs one update at a time, so none of this view's is in flight now.
      committed.current = drawn;
      startTransition(() => setState(next));
    });
  return [state, stage];
}

/**
 * `value` as a staged view should show it: on mount and after each change, the value arrives in a
 * turn of its own, after the ones queued before it; meanwhile the view keeps what it showed (on
 * mount: undefined). Views that change together are drawn in the order their effects ran.
 */
export function useStaged<T>(value: T): T | undefined {
  const [shown, stage] = useStagedState<{ value: T } | undefined>(undefined);
  useEffect(() => {
    let live = true;
    stage({ value }, () => live);
    return () => {
      live = false;
    };
  }, [value]);
  return shown?.value;
}

/**
 * The element's width as a staged view should use it: measured by a ResizeObserver, each change
 * arrives in a turn of its own (see useStaged); 0 until first measured. A hidden element (width 0)
 * keeps the width it had, so showing it again at the same width redraws nothing.
 */
export function useStagedWidth(box: RefObject<HTMLElement | null>): number {
  const [width, stage] = useStagedState(0);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    let live = true;
    let wanted = 0;
    const observer = new ResizeObserver(([entry]) => {
      const w = Math.floor(entry.contentRect.width);
      if (w <= 0 || w === wanted) return;
      wanted = w;
      stage(w, () => live && wanted === w);
    });
    observer.observe(el);
    return () => {
      live = false;
      observer.disconnect();
    };
  }, [box]);
  return width;
}
