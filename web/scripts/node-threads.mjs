// The threaded core under Node, for the timing scripts and the identity test. Emscripten starts
// its thread workers from a CommonJS script, which a .js file in this package ("type": "module")
// is not, and its module script looks for `require` and `__dirname` as a CommonJS one would.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const gen = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'src', 'engine', 'generated');
const mtime = (f) => (fs.existsSync(f) ? fs.statSync(f).mtimeMs : -1);

/**
 * The threaded core's factory and the settings it needs under Node, and `terminate`, which ends
 * the thread workers of the instances made with it (they would keep Node running).
 */
export async function threadedNodeFactory() {
  globalThis.require ??= createRequire(import.meta.url);
  globalThis.__dirname ??= gen;
  const workerJs = path.join(gen, 'lodrin-engine-mt.worker.js');
  const workerCjs = workerJs.replace(/\.js$/, '.cjs');
  if (mtime(workerCjs) < mtime(workerJs)) fs.copyFileSync(workerJs, workerCjs);
  const factory = (await import(pathToFileURL(path.join(gen, 'lodrin-engine-mt.mjs')).href)).default;
  const made = [];
  const create = async (options) => {
    const m = await factory(options);
    made.push(m);
    return m;
  };
  const settings = {
    wasmBinary: fs.readFileSync(path.join(gen, 'lodrin-engine-mt.wasm')),
    locateFile: (file) => (file.endsWith('.worker.js') ? workerCjs : path.join(gen, file)),
  };
  const terminate = () => made.splice(0).forEach((m) => m.PThread.terminateAllThreads());
  return { create, settings, terminate };
}
