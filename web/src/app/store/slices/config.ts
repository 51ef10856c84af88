// The configuration being edited, its undo history and the tuning hints on its fields.
import { HISTORY_LIMIT } from '../history';
import type { DeskSlice } from '../kit';
import type { ConfigPatch, DeskActions, DeskState } from '../types';

export type ConfigSlice = Pick<DeskState, 'cfg' | 'cfgPast' | 'cfgFuture' | 'tuneHints'> &
  Pick<DeskActions, 'setCfg' | 'undoCfg' | 'redoCfg' | 'loadPreset' | 'loadSaved' | 'loadSlot' | 'clearFields'>;

export const configSlice: DeskSlice<ConfigSlice> = (kit) => (set, get) => {
  const { rules } = kit;

  const stepHistory = (from: 'cfgPast' | 'cfgFuture', to: 'cfgPast' | 'cfgFuture') => {
    const state = get();
    const source = state[from];
    if (source.length === 0) return;
    // The next edit after an undo or redo is a step of its own.
    kit.counters.snapshot.last = 0;
    set({
      cfg: { ...source[source.length - 1] },
      [from]: source.slice(0, -1),
      [to]: [...state[to], { ...state.cfg }].slice(-HISTORY_LIMIT),
      tuneHints: {},
    });
    get().run(true);
  };

  /** A stored record through `completeConfig`, under the current locks. */
  const underLocks = (stored: unknown) => rules.applyLocked(get().cfg, rules.completeConfig(stored));

  return {
    cfg: rules.clearedConfig(),
    cfgPast: [],
    cfgFuture: [],
    tuneHints: {},

    setCfg(patch: ConfigPatch) {
      const state = get();
      const history = kit.snapshot(false);
      const tuneHints = { ...state.tuneHints };
      for (const key of Object.keys(patch)) delete tuneHints[key as keyof typeof tuneHints];
      set({ ...history, cfg: rules.editConfig(state.cfg, patch), tuneHints });
    },

    undoCfg: () => stepHistory('cfgPast', 'cfgFuture'),
    redoCfg: () => stepHistory('cfgFuture', 'cfgPast'),

    loadPreset(id: string) {
      const preset = rules.tables().presets.find((p) => p.id === id);
      if (!preset) return;
      kit.loadConfig(underLocks(preset.cfg), { wf: null });
    },

    loadSaved(name: string) {
      const entry = get().saved.find((s) => s.name === name);
      if (entry) kit.loadConfig(underLocks(entry.cfg));
    },

    loadSlot(index: number) {
      const slot = get().slots[index];
      if (slot) kit.loadConfig(underLocks(slot.cfg));
    },

    clearFields() {
      set({
        ...kit.snapshot(true),
        cfg: rules.clearedConfig(),
        tuneHints: {},
        tuneSummary: null,
        wf: null,
        mc: null,
        error: null,
        result: null,
        selected: [],
      });
    },
  };
};
