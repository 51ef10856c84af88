// The store's research steps on the core's searches (the research worker in the page).
import type { ResearchClient } from '../../engine/research';
import type { RunResearch } from './kit';

export function deskResearch(client: ResearchClient, checks?: ResearchClient): RunResearch {
  return {
    zeroTradeSearch: (cfg, win) => client.search('zerotrade', cfg, win.bars, undefined, win.from),
    computeTuneHints: (cfg, win) => client.search('hints', cfg, win.bars, undefined, win.from),
    autoTune: (cfg, win, progress) => client.search('autotune', cfg, win.bars, progress, win.from),
    walkForwardCheck: (cfg, win, progress) => client.search('wfcheck', cfg, win.bars, progress, win.from),
    goalSearch: (kind, args, cfg, win, progress) => client.search(kind, cfg, win.bars, progress, win.from, args),
    cancel: () => client.cancel(),
    ...(checks ? { lookahead: (cfg, bars, from) => checks.search('lookahead', cfg, bars, undefined, from) } : {}),
  };
}
