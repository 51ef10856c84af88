import type { ThHTMLAttributes } from 'react';
import { cn } from './cn';
import type { SortDir } from './sortState';

export interface SortHeaderProps extends Omit<ThHTMLAttributes<HTMLTableCellElement>, 'onClick'> {
  label: string;
  active: boolean;
  dir: SortDir;
  onClick: () => void;
}

export function sortMarker(active: boolean, dir: SortDir): string {
  if (!active) return '↕';
  return dir === 'asc' ? '↑' : '↓';
}

export function SortHeader({ label, active, dir, onClick, className, ...props }: SortHeaderProps) {
  return (
    <th
      data-slot="sort-header"
      className={cn('px-2 py-2 text-left font-normal', className)}
      aria-sort={active ? (dir === 'asc' ? 'ascending' : 'descending') : 'none'}
      {...props}
    >
      <button
        type="button"
        onClick={onClick}
        className={cn(
          'inline-flex items-center gap-1 text-xs uppercase tracking-[0.12em]',
          active ? 'text-fg' : 'text-subtle',
        )}
      >
        {label}
        <span className="font-mono text-[10px] text-muted">{sortMarker(active, dir)}</span>
      </button>
    </th>
  );
}
