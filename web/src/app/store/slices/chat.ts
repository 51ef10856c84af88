// The Rido2Zuzuvadi chat: the conversation and the action that sends one message through the
// core's strategy-text parser, adopting what it recognised and running it.
import { errorMessage } from '../../../engine/host';
import type { DeskSlice } from '../kit';
import type { DeskActions, DeskState, T2sMessage } from '../types';

export type ChatSlice = Pick<DeskState, 't2sMsgs'> & Pick<DeskActions, 'applyT2s'>;

export const chatSlice: DeskSlice<ChatSlice> = (kit) => (set, get) => ({
  t2sMsgs: [{ role: 'desk', text: kit.rules.strategyTextIntro().greeting }],

  applyT2s(text) {
    const message = text.trim();
    if (!message) return;
    const s = get();
    const first = !s.t2sMsgs.some((m) => m.role === 'user');
    let parsed;
    try {
      parsed = kit.rules.parseStrategyText(message, s.cfg, first);
    } catch (e) {
      // The parser answers every text; only a failing core lands here, and the chat still answers.
      parsed = { cfg: s.cfg, hit: false, reply: errorMessage(e) || 'Text konnte nicht gelesen werden.' };
    }
    const t2sMsgs: T2sMessage[] = [...s.t2sMsgs, { role: 'user', text: message }, { role: 'desk', text: parsed.reply }];
    if (!parsed.hit) {
      set({ t2sMsgs });
      return;
    }
    // The chat stays in view: the run does not switch to the result tab.
    set({ t2sMsgs, ...kit.snapshot(true), cfg: parsed.cfg, tuneHints: {}, tuneSummary: null });
    get().run(false);
  },
});
