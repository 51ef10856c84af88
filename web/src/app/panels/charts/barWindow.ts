// Which of the run's bars the price chart's candle series holds. The chart library takes bars as
// objects and rebuilds its time scale from all of them on every hand-over, which on the 1-minute
// maximum (~134,000 bars) is one long task of the main thread. So the series holds a window of the
// run around the view, a few screens wide, and a view that comes near the window's edge gets a new
// window centred on it: every hand-over costs the same however long the run, and nothing in view is
// ever thinned (the library shows at most a few thousand bars at once: half a pixel each at least).

/** Bars (data indices `from` up to, not including, `to`) the candle series holds. */
export interface BarWindow {
  from: number;
  to: number;
}

/** Bars the chart opens with (it shows the newest OPEN_ON_BARS of them). */
export const FIRST_BARS = 1500;
export const OPEN_ON_BARS = 400;

/** Bars kept loaded beyond each side of the view, at least; a screenful when zoomed out further. */
const ROOM = 300;

/** A new window spans this many screens, and never fewer bars than two opening windows. */
const SCREENS = 6;

/** The window of a fresh run: its newest FIRST_BARS bars. */
export function firstWindow(n: number): BarWindow {
  return { from: Math.max(0, n - FIRST_BARS), to: n };
}

/**
 * The window to load for a view over data indices `view.from`…`view.to` (fractional, may reach past
 * the run into empty space), or null when the current one has room enough around the view. A new
 * window is centred on the view (shifted to stay inside the run) and SCREENS views wide, so
 * scrolling on reloads it only every few screens and a trade far back needs no bars in between.
 */
export function windowFor(current: BarWindow, n: number, view: { from: number; to: number }): BarWindow | null {
  const visible = Math.max(1, Math.ceil(view.to - view.from));
  const room = Math.max(ROOM, visible);
  const wantFrom = Math.max(0, Math.floor(view.from) - room);
  const wantTo = Math.min(n, Math.ceil(view.to) + 1 + room);
  if (wantFrom >= current.from && wantTo <= current.to) return null;
  const size = Math.max(2 * FIRST_BARS, SCREENS * visible);
  const from = Math.max(0, Math.min(n - size, Math.round((view.from + view.to - size) / 2)));
  return { from, to: Math.min(n, from + size) };
}
