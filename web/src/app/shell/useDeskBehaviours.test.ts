import { describe, expect, it } from 'vitest';
import { historyKey, refreshStep } from './useDeskBehaviours';

describe('refreshStep', () => {
  const state = (running = false, updating = false) => {
    const calls: unknown[] = [];
    return { calls, running, updating, updateMarket: (o: { quiet: boolean }) => calls.push(o) };
  };

  it.each([
    { name: 'first step after mount', last: 0, now: 95_000, running: false, updating: false, fires: true },
    { name: 'back after more than 90 s', last: 1_000_000, now: 1_090_000, running: false, updating: false, fires: true },
    { name: 'back after 30 s', last: 1_000_000, now: 1_030_000, running: false, updating: false, fires: false },
    { name: 'while a run is going', last: 0, now: 500_000, running: true, updating: false, fires: false },
    { name: 'while an update is going', last: 0, now: 500_000, running: false, updating: true, fires: false },
  ])('$name', ({ last, now, running, updating, fires }) => {
    const s = state(running, updating);
    const next = refreshStep(last, now, s);
    expect(s.calls).toEqual(fires ? [{ quiet: true }] : []);
    expect(next).toBe(fires ? now : last);
  });
});

describe('historyKey', () => {
  it.each([
    [{ key: 'z', ctrlKey: true, metaKey: false, shiftKey: false }, 'undo'],
    [{ key: 'Z', ctrlKey: false, metaKey: true, shiftKey: false }, 'undo'],
    [{ key: 'Z', ctrlKey: true, metaKey: false, shiftKey: true }, 'redo'],
    [{ key: 'y', ctrlKey: true, metaKey: false, shiftKey: false }, 'redo'],
    [{ key: 'Y', ctrlKey: false, metaKey: true, shiftKey: true }, 'redo'],
    [{ key: 'z', ctrlKey: false, metaKey: false, shiftKey: false }, null],
    [{ key: 'x', ctrlKey: true, metaKey: false, shiftKey: false }, null],
  ])('%j → %s', (e, step) => {
    expect(historyKey(e)).toBe(step);
  });
});
