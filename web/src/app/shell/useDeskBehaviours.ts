import { useEffect, useRef } from 'react';
import { deskStore } from '../store';

export const REFRESH_EVERY_MS = 240_000;
export const REFRESH_MIN_GAP_MS = 90_000;

/**
 * The quiet refresh step: nothing while a run or update is going on or less than 90 s after the
 * last refresh started here; otherwise a quiet market update. Returns the new last-refresh time.
 */
export function refreshStep(last: number, now: number, state: { running: boolean; updating: boolean; updateMarket(o: { quiet: boolean }): void }): number {
  if (now - last < REFRESH_MIN_GAP_MS || state.running || state.updating) return last;
  state.updateMarket({ quiet: true });
  return now;
}

/** Undo or redo for a key press with Ctrl or the command key; null for any other key. */
export function historyKey(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey'>): 'undo' | 'redo' | null {
  if (!(e.ctrlKey || e.metaKey)) return null;
  if (e.key === 'z' || e.key === 'Z') return e.shiftKey ? 'redo' : 'undo';
  if (e.key === 'y' || e.key === 'Y') return 'redo';
  return null;
}

/** Scrolls the result column to its top; on narrow screens, where the page scrolls, the window. */
function scrollResultToTop() {
  const el = document.getElementById('desk-ergebnis');
  if (el && el.scrollHeight > el.clientHeight) el.scrollTo({ top: 0, behavior: 'smooth' });
  else window.scrollTo({ top: 0, behavior: 'smooth' });
}

/** What the root view does for the whole desk: start, quiet refresh, scrolling and the history keys. */
export function useDeskBehaviours(): void {
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    deskStore().getState().init();
  }, []);

  useEffect(() => {
    let last = 0;
    const step = () => {
      last = refreshStep(last, Date.now(), deskStore().getState());
    };
    const onVisible = () => {
      if (document.visibilityState === 'visible') step();
    };
    const timer = window.setInterval(step, REFRESH_EVERY_MS);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, []);

  useEffect(() => {
    let seen = deskStore().getState().running;
    return deskStore().subscribe((s) => {
      if (s.running === seen) return;
      seen = s.running;
      requestAnimationFrame(scrollResultToTop);
    });
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const step = historyKey(e);
      if (!step) return;
      // Also inside text fields: the desk's history wins over the field's own.
      e.preventDefault();
      const state = deskStore().getState();
      if (step === 'undo') state.undoCfg();
      else state.redoCfg();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);
}
