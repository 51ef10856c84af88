// The result's SVG charts take a new result one per task, after the rest of the result has been
// drawn: each chart's render, commit and measuring costs tens of milliseconds, and all of them in
// the task that publishes the result blocked the page for well over 50 ms.
import { useEffect, useState } from 'react';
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
