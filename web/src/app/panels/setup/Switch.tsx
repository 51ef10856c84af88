import { cn } from '../../controls/cn';
import { deskStore, useDesk } from '../../store';
import { useTuneHint } from './panelFacts';
import { hintFrameClass, hintLine, hintTone } from './hintStyle';
import type { BoolKey } from './setupTables';

export interface SwitchProps {
  label: string;
  field: BoolKey;
  className?: string;
}

/** A full-width toggle row bound to one configuration switch, with its tuning hint. */
export function Switch({ label, field, className }: SwitchProps) {
  const on = useDesk((s) => s.cfg[field] === true);
  const hint = useTuneHint(field);
  return (
    <div className={cn('grid min-w-0 grid-cols-1 content-start gap-1', className)}>
      <button
        type="button"
        role="switch"
        aria-checked={on}
        data-slot="switch"
        data-key={field}
        onClick={() => deskStore().getState().setCfg({ [field]: !on })}
        className={cn(
          'flex h-11 w-full items-center justify-between gap-2 rounded-sm border px-3 text-left text-xs transition-colors duration-150',
          'outline-none focus-visible:ring-2 focus-visible:ring-accent/50',
          hint ? cn(hintFrameClass(hint), 'text-fg') : on ? 'border-accent/40 bg-surface-2 text-fg' : 'border-border text-muted hover:text-fg',
        )}
      >
        <span className="min-w-0 leading-tight font-medium">{label}</span>
        <span aria-hidden className={cn('size-2 shrink-0 rounded-full', on ? 'bg-gain' : 'bg-subtle')} />
      </button>
      {hint && (
        <p data-slot="hint-line" className={cn('text-[10px] leading-tight', hintTone(hint) === 'gain' ? 'text-gain' : 'text-loss')}>
          {hintLine(hint)}
        </p>
      )}
    </div>
  );
}
