/// <reference lib="webworker" />
import { errorMessage } from './host';
import { BACKGROUND_WORKER, runSearch, type ResearchReply, type ResearchRequest, type WarmUpRequest } from './research';
import { EngineModule, type ModuleFactory } from './wasm';
import threadedScript from './generated/lodrin-engine-mt.mjs?url&no-inline';
import threadedWasm from './generated/lodrin-engine-mt.wasm?url&no-inline';
import threadedWorker from './generated/lodrin-engine-mt.worker.js?url&no-inline';

// The research worker: a core instance that runs one search at a time on bars it is handed. The
// desk ends this worker to stop a search (its threads end with it), so nothing here needs to be
// interruptible.
const scope = self as unknown as DedicatedWorkerGlobalScope;

// More threads than this gain little on a search's few hundred candidates and each holds a copy of
// the module's code.
const MAX_THREADS = 16;
// Loading the threaded core takes well under a second; past this it is given up for the plain one.
const THREADED_LOAD_MS = 20_000;

/**
 * Where the page may share memory (cross-origin isolated), the core with threads: a search's
 * candidates run on every core (a background check's on all but one). Elsewhere, with one thread
 * to use, or if that core cannot start, the plain one: the same results, on one thread.
 */
async function loadCore(): Promise<EngineModule> {
  const cores = navigator.hardwareConcurrency || 2;
  // Checks beside the page leave it a core: on two cores they run on the plain core.
  const threads = scope.name === BACKGROUND_WORKER ? Math.min(MAX_THREADS, cores - 1) : Math.min(MAX_THREADS, Math.max(2, cores));
  if (!scope.crossOriginIsolated || threads < 2) return EngineModule.load();
  // The threaded core stays an asset of its own (never inlined): its thread workers load the same
  // script, and a worker from a data: address could not share the memory.
  const files: Record<string, string> = { 'lodrin-engine-mt.wasm': threadedWasm, 'lodrin-engine-mt.worker.js': threadedWorker };
  const settings = { locateFile: (file: string) => files[file] ?? file, mainScriptUrlOrBlob: threadedScript };
  try {
    const create = ((await import(/* @vite-ignore */ threadedScript)) as { default: ModuleFactory }).default;
    // A thread worker that fails to load never reports, and the module would wait for it forever.
    const late = new Promise<never>((_, reject) => setTimeout(() => reject(new Error('late')), THREADED_LOAD_MS));
    return await Promise.race([EngineModule.loadThreaded(create, threads, settings), late]);
  } catch {
    return EngineModule.load();
  }
}

const core = loadCore();
const PROGRESS_EVERY_MS = 40;

scope.onmessage = async (event: MessageEvent<ResearchRequest | WarmUpRequest>) => {
  if ('warmUp' in event.data) {
    // Only for speed: a failure here shows again, with its message, in the next search.
    await core.then((engine) => engine.call('warmUp')).catch(() => undefined);
    return;
  }
  const { id, search, cfg, bars, from, args } = event.data;
  let reply: ResearchReply;
  try {
    const engine = await core;
    let last = 0;
    engine.onSearchProgress((done, total) => {
      const now = performance.now();
      if (now - last < PROGRESS_EVERY_MS && done < total) return;
      last = now;
      scope.postMessage({ id, progress: { done, total } } satisfies ResearchReply);
    });
    reply = { id, ok: runSearch(engine, search, cfg, bars, from, args) };
  } catch (e) {
    reply = { id, error: errorMessage(e) || 'Die Such-Engine konnte nicht starten. Bitte das Fenster neu laden.' };
  }
  scope.postMessage(reply);
};
