import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { setAutoFreeze } from 'immer';
import './assets/theme.css';
import { App } from './app/App';
import { followResults } from './app/shell/shownResult';
import { createDeskStore, installDesk } from './app/store';
import { browserStorage } from './app/store/persistence';
import { deskResearch } from './app/store/searches';
import { startEngineWorker } from './engine/client';
import { startResearchWorker } from './engine/research';
import { ConfigRules } from './engine/rules';
import { EngineModule } from './engine/wasm';

// The charts keep their data in an immer-backed store, which deep-freezes every new point list
// (thousands of objects per result) while the result is drawn; nothing mutates them.
setAutoFreeze(false);

const root = createRoot(document.getElementById('root')!);

// The store starts from the core's cleared configuration and built-in series, so the main
// thread's core instance (configuration rules only) loads first; the worker loads in parallel.
try {
  const engine = startEngineWorker();
  const rules = new ConfigRules(await EngineModule.load());
  // Searches run in a worker of their own (started with the first search and warmed up while idle),
  // so one can be stopped at once. The lookahead check after each run has a worker of its own, so
  // searches and checks never stop each other; the check leaves the page a core while it draws the result.
  const research = deskResearch(startResearchWorker(engine, { warm: true }), startResearchWorker(engine, { background: true }));
  const store = createDeskStore({ rules, engine, storage: browserStorage(), research });
  followResults(store);
  installDesk(store, rules);
  performance.mark('lodrin-desk-ready');
  root.render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  // The Strategies tab's catalog, built in slices once the page has settled, so the tab opens at once.
  setTimeout(() => void rules.prepareCatalog().catch(() => undefined), 3000);
} catch {
  root.render(
    <p className="p-6 text-loss">Lodrin konnte die Rechen-Engine nicht laden. Bitte das Fenster neu laden.</p>,
  );
}
