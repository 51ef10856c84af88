import { X } from 'lucide-react';
import { cn } from '../../controls/cn';
import { coreRules, deskStore, useDesk } from '../../store';

interface ChipProps {
  label: string;
  active: boolean;
  onLoad: () => void;
  onDelete: () => void;
}

/** A load button with a delete badge that appears only while the chip is hovered or focused. */
function Chip({ label, active, onLoad, onDelete }: ChipProps) {
  return (
    <div data-slot="chip" data-active={active || undefined} className="group relative">
      <button
        type="button"
        onClick={onLoad}
        aria-pressed={active}
        className={cn(
          'h-8 rounded-sm border px-3 text-xs font-medium whitespace-nowrap transition-colors duration-150',
          'outline-none focus-visible:ring-2 focus-visible:ring-accent/50',
          active ? 'border-accent bg-accent text-accent-fg' : 'border-border bg-bg text-fg hover:bg-surface-2',
        )}
      >
        {label}
      </button>
      <button
        type="button"
        title="Preset löschen"
        aria-label={`${label}: Preset löschen`}
        data-slot="chip-delete"
        onClick={(e) => {
          e.stopPropagation();
          onDelete();
        }}
        className={cn(
          'absolute -top-1.5 -right-1.5 grid size-4 place-items-center rounded-full border border-border bg-surface-2 text-muted',
          'pointer-events-none opacity-0 transition-colors duration-150 hover:border-loss hover:bg-loss hover:text-bg',
          'group-hover:pointer-events-auto group-hover:opacity-100 group-focus-within:pointer-events-auto group-focus-within:opacity-100',
          'outline-none focus-visible:ring-2 focus-visible:ring-accent/50',
        )}
      >
        <X className="size-2.5" strokeWidth={3} aria-hidden />
      </button>
    </div>
  );
}

/** Saved strategies first (most recent first), then the presets the user has not hidden. */
export function ChipRow() {
  const saved = useDesk((s) => s.saved);
  const hidden = useDesk((s) => s.hiddenPresets);
  const name = useDesk((s) => s.cfg.name);
  const presets = coreRules().tables().presets.filter((p) => !hidden.includes(p.id));
  const store = () => deskStore().getState();
  return (
    <div data-slot="chip-row" className="flex flex-wrap gap-2">
      {saved.map((s) => (
        <Chip key={`saved:${s.name}`} label={s.name} active={name === s.name} onLoad={() => store().loadSaved(s.name)} onDelete={() => store().removeSaved(s.name)} />
      ))}
      {presets.map((p) => (
        <Chip key={`preset:${p.id}`} label={p.label} active={name === p.cfg.name} onLoad={() => store().loadPreset(p.id)} onDelete={() => store().hidePreset(p.id)} />
      ))}
    </div>
  );
}
