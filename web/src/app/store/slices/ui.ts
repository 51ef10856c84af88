// The selected tab and the collapse state of the settings column.
import type { DeskSlice } from '../kit';
import { readSetupCollapsed, STORAGE_KEYS } from '../persistence';
import type { DeskActions, DeskState } from '../types';

export type UiSlice = Pick<DeskState, 'mobileTab' | 'setupCollapsed'> & Pick<DeskActions, 'setMobileTab' | 'toggleSetup'>;

export const uiSlice: DeskSlice<UiSlice> = (kit) => (set, get) => ({
  mobileTab: 'setup',
  setupCollapsed: readSetupCollapsed(kit.storage),

  setMobileTab: (tab) => set({ mobileTab: tab }),

  toggleSetup() {
    const collapsed = !get().setupCollapsed;
    // A refused write is ignored: the column still folds.
    kit.save(STORAGE_KEYS.setupCollapsed, collapsed ? '1' : '0');
    set({ setupCollapsed: collapsed });
  },
});
