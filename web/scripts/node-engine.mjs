// The built WebAssembly engine loaded under Node for the speed scripts: the module, its JSON call
// and the 5-minute file decoded into its registry, as the worker holds them in the desk.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gunzipSync } from 'node:zlib';

export const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const root = path.resolve(web, '..');

/** The engine module with `call(op, args)` (the bridge's answer or its German error thrown). */
export async function loadNodeEngine() {
  const gen = path.join(web, 'src', 'engine', 'generated');
  const create = (await import(pathToFileURL(path.join(gen, 'lodrin-engine.mjs')).href)).default;
  const m = await create({ wasmBinary: fs.readFileSync(path.join(gen, 'lodrin-engine.wasm')) });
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
    m.HEAPU8.set(bytes, p);
    try {
      answer(m._lodrin_decode_v5m1(1, p, bytes.length));
    } finally {
      m._free(p);
    }
  };
  return { m, call, load5m };
}
