/// <reference lib="webworker" />
import { EngineHost, transferables, type EngineReply, type EngineRequest } from './host';
import { EngineModule } from './wasm';

// The engine worker: the core's WebAssembly instance with the series registry, so that downloads,
// decoding and backtests never occupy the window's thread.
const scope = self as unknown as DedicatedWorkerGlobalScope;
const host = EngineModule.load().then((core) => new EngineHost(core, (url) => fetch(url), scope.location.origin));

scope.onmessage = async (event: MessageEvent<EngineRequest>) => {
  let reply: EngineReply;
  try {
    reply = await (await host).reply(event.data);
  } catch {
    // Only the start of the core can fail here; every request's own failure is in its reply.
    reply = { id: event.data.id, error: 'Die Rechen-Engine konnte nicht starten. Bitte das Fenster neu laden.' };
  }
  scope.postMessage(reply, transferables(reply));
};
