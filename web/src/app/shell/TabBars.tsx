import { cn } from '../controls/cn';
import { deskStore, useDesk } from '../store';
import { shownTab, TABS } from './tabs';

/** Narrow screens: every tab with icon and short label, scrolling sideways. */
export function NarrowTabBar() {
  const mobileTab = useDesk((s) => s.mobileTab);
  return (
    <nav className="border-b border-border lg:hidden" aria-label="Bereiche">
      <div className="flex overflow-x-auto px-2" role="tablist">
        {TABS.map(({ id, narrow, icon: Icon, ready }) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={mobileTab === id}
            disabled={!ready}
            onClick={() => deskStore().getState().setMobileTab(id)}
            className={cn(
              'flex h-12 shrink-0 items-center gap-1.5 rounded-sm px-3 text-sm outline-none transition-colors',
              'focus-visible:ring-2 focus-visible:ring-accent/50 disabled:opacity-40',
              mobileTab === id ? 'text-fg' : 'text-muted hover:text-fg',
            )}
          >
            <Icon className="size-4" aria-hidden />
            {narrow}
          </button>
        ))}
      </div>
    </nav>
  );
}

/** Wide screens: the result column's tabs as text buttons, the shown one underlined. */
export function WideTabBar() {
  const shown = useDesk((s) => shownTab(s.mobileTab));
  return (
    <div className="hidden border-b border-border lg:flex" role="tablist" aria-label="Ergebnisbereiche">
      {TABS.filter((t) => t.wide !== null).map(({ id, wide, ready }) => (
        <button
          key={id}
          type="button"
          role="tab"
          aria-selected={shown === id}
          disabled={!ready}
          onClick={() => deskStore().getState().setMobileTab(id)}
          className={cn(
            '-mb-px h-10 border-b-2 px-3 text-sm outline-none transition-colors',
            'focus-visible:ring-2 focus-visible:ring-accent/50 disabled:opacity-40',
            shown === id ? 'border-accent text-fg' : 'border-transparent text-muted hover:text-fg',
          )}
        >
          {wide}
        </button>
      ))}
    </div>
  );
}
