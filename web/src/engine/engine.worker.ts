/// <reference lib="webworker" />
import { EngineHost, type EngineRequest } from './host';
import { EngineModule } from './wasm';

// The engine worker: the core's WebAssembly instance with the series registry, so that downloads,
// decoding and backtests never occupy the window's thread.
const scope = self as unknown as DedicatedWorkerGlobalScope;
const host = EngineModule.load().then((core) => new EngineHost(core, (url) => fetch(url), scope.location.origin));

scope.onmessage = async (event: MessageEvent<EngineRequest>) => {
  let reply;
  try {
    reply = await (await host).reply(event.data);
  } catch (e) {
    reply = { id: event.data.id, error: e instanceof Error ? e.message : 'Engine konnte nicht starten' };
  }
  scope.postMessage(reply);
};
