import {
  Activity,
  BookMarked,
  Download,
  FlaskConical,
  LayoutGrid,
  List,
  MessageSquareText,
  ScanSearch,
  type LucideIcon,
} from 'lucide-react';
import type { MobileTab } from '../store';

export interface TabInfo {
  id: MobileTab;
  narrow: string;
  icon: LucideIcon;
  /** Label in the result column's tab bar; none for the settings, which wide screens always show. */
  wide: string | null;
  /** Whether the tab's panel is part of this build; tabs without one are shown disabled. */
  ready: boolean;
}

export const TABS: readonly TabInfo[] = [
  { id: 'setup', narrow: 'Setup', icon: LayoutGrid, wide: null, ready: true },
  { id: 'charts', narrow: 'Ergebnis', icon: Activity, wide: 'Ergebnis', ready: true },
  { id: 'trades', narrow: 'Trades', icon: List, wide: 'Trades', ready: true },
  { id: 'analyze', narrow: 'Analyze', icon: ScanSearch, wide: 'Analyze', ready: true },
  { id: 'experimental', narrow: 'Exp.', icon: FlaskConical, wide: 'EXPERIMENTAL', ready: true },
  { id: 'text2', narrow: 'T2S', icon: MessageSquareText, wide: 'Rido2Zuzuvadi', ready: true },
  { id: 'strategies', narrow: 'Strat.', icon: BookMarked, wide: 'Strategies', ready: true },
  { id: 'downloads', narrow: 'DL', icon: Download, wide: 'Downloads', ready: true },
];

export function tabReady(id: MobileTab): boolean {
  return TABS.some((t) => t.id === id && t.ready);
}

/** The tab the result column shows: the selected one, with the settings' tab (and any tab whose panel is not built) showing "Ergebnis". */
export function shownTab(mobileTab: MobileTab): MobileTab {
  return mobileTab === 'setup' || !tabReady(mobileTab) ? 'charts' : mobileTab;
}
