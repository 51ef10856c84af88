import { deskStore, useDesk } from '../../store';
import type { ListEntry } from './setupTables';

export interface AddMenuProps {
  placeholder: string;
  entries: readonly ListEntry[];
}

/** A select of the entries that are off; picking one switches it on and the menu shows its placeholder again. */
export function AddMenu({ placeholder, entries }: AddMenuProps) {
  const offKeys = useDesk((s) => entries.filter((e) => s.cfg[e.key] !== true).map((e) => e.key).join(','));
  const off = entries.filter((e) => offKeys.split(',').includes(e.key));
  if (off.length === 0) return null;
  return (
    <select
      aria-label={placeholder}
      value=""
      onChange={(e) => {
        if (e.target.value) deskStore().getState().setCfg({ [e.target.value]: true });
      }}
      className="h-9 w-full rounded-sm border border-dashed border-border bg-transparent px-3 text-xs text-muted outline-none hover:text-fg focus:border-accent/50 focus:ring-2 focus:ring-accent/30 scheme-dark"
    >
      <option value="">{placeholder}</option>
      {off.map((e) => (
        <option key={e.key} value={e.key}>
          {e.title}
        </option>
      ))}
    </select>
  );
}
