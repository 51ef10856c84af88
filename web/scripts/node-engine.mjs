// The built WebAssembly engine loaded under Node for the speed scripts: the module, its JSON call
// and the 5-minute file decoded into its registry, as the worker holds them in the desk.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gunzipSync } from 'node:zlib';
import { threadedNodeFactory } from './node-threads.mjs';

export const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const root = path.resolve(web, '..');

export const gen = path.join(web, 'src', 'engine', 'generated');

/**
 * The engine module with `call(op, args)` (the bridge's answer or its German error thrown),
 * `barBlock`/`callWithBars` for searches, the time the module took to start and the size of its
 * binary. With `threads` above 1 the threaded core, its searches on that many threads (the research
 * worker of an isolated page); `terminate` then ends its thread workers.
 */
export async function loadNodeEngine({ threads = 1 } = {}) {
  const variant = threads > 1 ? await threadedNodeFactory() : null;
  const create = variant?.create ?? (await import(pathToFileURL(path.join(gen, 'lodrin-engine.mjs')).href)).default;
  const wasmBinary = variant?.settings.wasmBinary ?? fs.readFileSync(path.join(gen, 'lodrin-engine.wasm'));
  const t0 = performance.now();
  const m = await create(variant ? { ...variant.settings, pthreadPoolSize: threads - 1 } : { wasmBinary });
  const startMs = performance.now() - t0;
  const terminate = () => variant?.terminate();
  // Shared memory another thread grew is not in HEAPU8 until the glue re-takes it.
  const heap = () => m.wasmMemory?.buffer ?? m.HEAPU8.buffer;
  const answer = (ptr) => {
    const reply = JSON.parse(m.UTF8ToString(ptr));
    if ('error' in reply) throw new Error(reply.error);
    return reply.ok;
  };
  const call = (op, args = {}) => {
    const text = JSON.stringify({ op, ...args });
    const size = m.lengthBytesUTF8(text) + 1;
    const p = m._malloc(size);
    m.stringToUTF8(text, p, size);
    try {
      return answer(m._lodrin_call(p));
    } finally {
      m._free(p);
    }
  };
  const load5m = () => {
    const bytes = gunzipSync(fs.readFileSync(path.join(root, 'datasets', 'btcusdt-5m.bin.gz')));
    const p = m._malloc(bytes.length);
    new Uint8Array(heap()).set(bytes, p);
    try {
      answer(m._lodrin_decode_v5m1(1, p, bytes.length));
    } finally {
      m._free(p);
    }
  };
  // The bars of a handle as the desk hands them to a search worker: one block t,o,h,l,c,v,f, here
  // cut to the last `count` bars.
  const barBlock = (handle, count = Infinity) => {
    const b = call('barBlock', { handle });
    const all = new Float64Array(heap(), b.ptr, 7 * b.length);
    const length = Math.min(b.length, count);
    const columns = new Float64Array(7 * length);
    for (let k = 0; k < 7; k++) columns.set(all.subarray(k * b.length + b.length - length, (k + 1) * b.length), k * length);
    return { length, columns };
  };
  // `call` with a block copied into the module's memory as args.bars (EngineModule.callWithDoubles).
  const callWithBars = (op, args, block) => {
    const p = m._malloc(Math.max(8, block.columns.byteLength));
    new Float64Array(heap(), p, block.columns.length).set(block.columns);
    try {
      return call(op, { ...args, threads, bars: { ptr: p, length: block.length } });
    } finally {
      m._free(p);
    }
  };
  return { m, call, load5m, barBlock, callWithBars, startMs, wasmBytes: wasmBinary.length, terminate };
}
