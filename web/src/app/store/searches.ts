// The store's research steps on the core's searches (the research worker in the page).
import type { ResearchClient } from '../../engine/research';
import type { RunResearch } from './kit';

export function deskResearch(client: ResearchClient): RunResearch {
  return {
    zeroTradeSearch: (cfg, win) => client.search('zerotrade', cfg, win.bars),
    computeTuneHints: (cfg, win) => client.search('hints', cfg, win.bars),
    autoTune: (cfg, win, progress) => client.search('autotune', cfg, win.bars, progress),
    walkForwardCheck: (cfg, win, progress) => client.search('wfcheck', cfg, win.bars, progress),
    goalSearch: (kind, args, cfg, win, progress) => client.search(kind, cfg, win.bars, progress, args),
    cancel: () => client.cancel(),
  };
}
