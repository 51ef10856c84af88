// The result's SVG charts take a new result (and a new width) one per task, after the rest of the
// result has been drawn: each chart's render, commit and measuring costs tens of milliseconds, and
// all of them in the task that publishes the result (or in the one that shows the result tab
// again) blocked the page for well over 50 ms.
import { useEffect, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

type Job = () => void;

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
  queue.shift()?.();
  if (queue.length > 0) afterNextFrame(pump);
  else {
    pumping = false;
    // For the timing scripts: every staged view shows its latest value.
    performance.mark('lodrin-charts-drawn');
  }
}

function enqueue(job: Job): void {
  queue.push(job);
  if (!pumping) {
    pumping = true;
    afterNextFrame(pump);
  }
}

/**
 * `value` as a staged view should show it: on mount and after each change, the value arrives in a
 * task of its own, after the ones queued before it; meanwhile the view keeps what it showed (on
 * mount: undefined). Views that change together are drawn in the order their effects ran.
 */
export function useStaged<T>(value: T): T | undefined {
  const [shown, setShown] = useState<{ value: T } | undefined>(undefined);
  useEffect(() => {
    let live = true;
    enqueue(() => {
      if (live) flushSync(() => setShown({ value }));
    });
    return () => {
      live = false;
    };
  }, [value]);
  return shown?.value;
}

/**
 * The element's width as a staged view should use it: measured by a ResizeObserver, each change
 * arrives in a task of its own (see useStaged); 0 until first measured. A hidden element (width 0)
 * keeps the width it had, so showing it again at the same width redraws nothing.
 */
export function useStagedWidth(box: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    let live = true;
    let wanted = 0;
    const observer = new ResizeObserver(([entry]) => {
      const w = Math.floor(entry.contentRect.width);
      if (w <= 0 || w === wanted) return;
      wanted = w;
      enqueue(() => {
        if (live && wanted === w) flushSync(() => setWidth(w));
      });
    });
    observer.observe(el);
    return () => {
      live = false;
      observer.disconnect();
    };
  }, [box]);
  return width;
}
