import type { EngineModule } from './wasm';

/** Catalog figures measured inside the engine worker, for the timing script (nothing else asks). */
export function timeCatalog(core: EngineModule, typed: string) {
  const heap0 = core.call<number>('heapInUse');
  let t = performance.now();
  core.call('catalogSize');
  const buildMs = performance.now() - t;
  const heap1 = core.call<number>('heapInUse');
  t = performance.now();
  core.call('catalogPage', { group: 'alle', search: '', limit: 48 });
  const indexMs = performance.now() - t;
  const heap2 = core.call<number>('heapInUse');
  const keys: number[] = [];
  for (let i = 1; i <= typed.length; i++) {
    t = performance.now();
    core.call('catalogPage', { group: 'alle', search: typed.slice(0, i), limit: 48 });
    keys.push(performance.now() - t);
  }
  return { buildMs, indexMs, heapCatalog: heap1 - heap0, heapIndex: heap2 - heap1, keys };
}
