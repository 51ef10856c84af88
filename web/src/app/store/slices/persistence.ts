// The lists the user keeps in local storage: saved strategies, preset slots, hidden presets.
// Every write happens before the publication, so a refused write leaves the list as it was.
import type { DeskSlice } from '../kit';
import { readKept, STORAGE_KEYS, writeSaved as writeSavedList } from '../persistence';
import type { DeskActions, DeskState } from '../types';

export type PersistenceSlice = Pick<DeskState, 'saved' | 'slots' | 'hiddenPresets'> &
  Pick<DeskActions, 'saveCurrent' | 'saveSlot' | 'removeSaved' | 'hidePreset'>;

export const persistenceSlice: DeskSlice<PersistenceSlice> = (kit) => (set, get) => {
  const { rules, storage, save } = kit;
  // From the first paint on: a deletion or save must never start from empty lists, or it would
  // overwrite what was kept.
  const kept = readKept(storage, rules);
  const writeSaved = (list: DeskState['saved']) => writeSavedList(storage, rules, list, save);

  return {
    saved: kept.saved ?? [],
    slots: kept.slots ?? [null, null, null],
    hiddenPresets: kept.hiddenPresets ?? [],

    saveCurrent() {
      const { cfg, saved } = get();
      const name = cfg.name.trim() || 'Strategie';
      const list = [{ name, cfg: { ...cfg, name } }, ...saved.filter((s) => s.name !== name)];
      if (!writeSaved(list)) return;
      set({ saved: list });
    },

    saveSlot(index: number) {
      if (!(index >= 0 && index < 3)) return;
      const { cfg, slots } = get();
      const next = [...slots];
      next[index] = { name: cfg.name.trim() || `Preset ${index + 1}`, cfg: { ...cfg } };
      if (!save(STORAGE_KEYS.slots, JSON.stringify(next))) return;
      set({ slots: next });
    },

    removeSaved(name: string) {
      const list = get().saved.filter((s) => s.name !== name);
      if (!writeSaved(list)) return;
      set({ saved: list });
    },

    hidePreset(id: string) {
      if (!rules.tables().presets.some((p) => p.id === id)) return;
      const hidden = get().hiddenPresets;
      const next = hidden.includes(id) ? hidden : [...hidden, id];
      // A refused write is ignored: the chip goes anyway.
      save(STORAGE_KEYS.hiddenPresets, JSON.stringify(next));
      set({ hiddenPresets: next });
    },
  };
};
