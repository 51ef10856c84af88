// Loads the real WebAssembly core in Node and wires a store to it the way the page does, with the
// worker's code running in-process.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { localEngineClient, type EngineClient } from '../src/engine/client';
import { EngineHost } from '../src/engine/host';
import { ConfigRules } from '../src/engine/rules';
import { EngineModule } from '../src/engine/wasm';
import type { FetchFn } from '../src/data/registry';
import { createDeskStore, type DeskDeps } from '../src/app/store';
import type { KeyValueStorage } from '../src/app/store/persistence';

export const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const repoDir = path.resolve(webDir, '..');
const wasmFile = path.join(webDir, 'src', 'engine', 'generated', 'lodrin-engine.wasm');

let wasmBytes: Uint8Array | null = null;

/** A fresh core instance (its own series registry). */
export async function loadCore(): Promise<EngineModule> {
  wasmBytes ??= fs.readFileSync(wasmFile);
  return EngineModule.load({ wasmBinary: wasmBytes });
}

/** Serves /data/* from datasets/, counting requests; `fail` answers a request with that status. */
export function datasetFetch(options: { fail?: (url: string, n: number) => number | null } = {}) {
  const calls: string[] = [];
  const fetchFn: FetchFn = async (url) => {
    calls.push(url);
    const status = options.fail?.(url, calls.length) ?? null;
    if (status !== null) return new Response('nein', { status });
    const name = new URL(url).pathname.replace(/^\/data\//, '');
    return new Response(fs.readFileSync(path.join(repoDir, 'datasets', name)));
  };
  return { fetchFn, calls };
}

export async function localEngine(fetchFn: FetchFn = datasetFetch().fetchFn) {
  const host = new EngineHost(await loadCore(), fetchFn, 'http://127.0.0.1:1');
  return { host, client: localEngineClient(host) };
}

export class MemoryStorage implements KeyValueStorage {
  readonly items = new Map<string, string>();
  refuse = false;
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    if (this.refuse) throw new DOMException('Der Speicher ist voll.', 'QuotaExceededError');
    this.items.set(key, value);
  }
}

/** A store on the real core, with a hand-set clock and no paint delay. */
export async function deskForTest<X extends object = object>(overrides: Partial<DeskDeps<X>> & { engine?: EngineClient } = {}) {
  const rules = new ConfigRules(await loadCore());
  const engine = overrides.engine ?? (await localEngine()).client;
  const clock = { now: 1_000_000 };
  const storage = new MemoryStorage();
  const store = createDeskStore<X>({
    rules,
    engine,
    storage,
    now: () => clock.now,
    sleep: () => Promise.resolve(),
    later: () => undefined,
    ...overrides,
  });
  return { store, rules, engine, clock, storage: (overrides.storage as MemoryStorage) ?? storage };
}

/** Resolves once the store has left `running` (or after the deadline). */
export async function settled(store: { getState(): { running: boolean } }, timeoutMs = 60_000): Promise<void> {
  const start = Date.now();
  await new Promise((r) => setTimeout(r, 0));
  while (store.getState().running) {
    if (Date.now() - start > timeoutMs) throw new Error('Lauf wurde nicht fertig');
    await new Promise((r) => setTimeout(r, 5));
  }
}

/** V5M1 bytes of `n` 5-minute bars from `start`, with funding entries as given. */
export function v5m1Bytes(start: number, step: number, n: number, funding: [number, number][] = []): Uint8Array {
  const buf = new ArrayBuffer(12 + 24 * n + 8 * funding.length);
  const view = new DataView(buf);
  new Uint8Array(buf).set([86, 53, 77, 49]);
  view.setUint32(4, n, true);
  for (let i = 0; i < n; i++) {
    view.setUint32(8 + 4 * i, start + i * step, true);
    const p = 100 + i;
    [p, p + 2, p - 1, p + 1, 10].forEach((v, col) => view.setFloat32(8 + 4 * n * (col + 1) + 4 * i, v, true));
  }
  view.setUint32(8 + 24 * n, funding.length, true);
  funding.forEach(([index, rate], k) => {
    view.setUint32(12 + 24 * n + 8 * k, index, true);
    view.setFloat32(12 + 24 * n + 8 * k + 4, rate, true);
  });
  return new Uint8Array(buf);
}
