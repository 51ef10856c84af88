/// <reference lib="webworker" />
import { errorMessage } from './host';
import { runSearch, type ResearchReply, type ResearchRequest, type WarmUpRequest } from './research';
import { EngineModule } from './wasm';

// The research worker: a core instance that runs one search at a time on bars it is handed. The
// desk ends this worker to stop a search, so nothing here needs to be interruptible.
const scope = self as unknown as DedicatedWorkerGlobalScope;
const core = EngineModule.load();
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
