import { ChevronsLeft, ChevronsRight } from 'lucide-react';
import { cn } from '../controls/cn';
import { PanelBoundary } from '../controls/PanelBoundary';
import { deskStore, useDesk } from '../store';
import { SetupPanel } from '../panels/setup/SetupPanel';

/** The settings column: the setup panel, collapsible to a 44 px strip on wide screens. */
export function SettingsColumn() {
  const collapsed = useDesk((s) => s.setupCollapsed);
  const onSetupTab = useDesk((s) => s.mobileTab === 'setup');
  const label = collapsed ? 'Einstellungen einblenden' : 'Einstellungen einklappen';
  return (
    <aside
      aria-label="Einstellungen"
      data-testid="settings-column"
      className={cn(
        'rounded-md border border-border bg-surface lg:block lg:min-h-0 lg:shrink-0 lg:overflow-y-auto',
        onSetupTab ? 'block' : 'hidden',
        collapsed ? 'lg:w-[44px]' : 'lg:w-[340px]',
      )}
    >
      <div className="hidden justify-end p-1 lg:flex">
        <button
          type="button"
          title={label}
          aria-label={label}
          aria-expanded={!collapsed}
          onClick={() => deskStore().getState().toggleSetup()}
          className="inline-flex size-9 items-center justify-center rounded-sm text-muted outline-none transition-colors hover:bg-surface-2 hover:text-fg focus-visible:ring-2 focus-visible:ring-accent/50"
        >
          {collapsed ? <ChevronsRight className="size-4" aria-hidden /> : <ChevronsLeft className="size-4" aria-hidden />}
        </button>
      </div>
      <div className={cn(collapsed && 'lg:hidden')}>
        <PanelBoundary>
          <SetupPanel />
        </PanelBoundary>
      </div>
    </aside>
  );
}
